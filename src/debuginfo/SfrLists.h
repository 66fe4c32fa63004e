#pragma once

#include <QString>

#include <span>

// The special function registers of each chip as the emulator's register reply ("g") lists
// them: the position of a name in its list is the position of its value in the reply. PC_HIGH
// and PC_LOW stand for the program counter bytes (addresses 00 and 01).
struct SfrEntry {
    const char* name;
    int address;  // the SFR address, -1 where the chip's address is not known
};

namespace SfrLists {

// ZenVA1.0 ("-G DO80Z520"), 54 names.
std::span<const SfrEntry> ListA();
// ZenVA1.1 ("-G VO80Z510"), 45 names.
std::span<const SfrEntry> ListB();
// The flash-only devices, 111 names.
std::span<const SfrEntry> ListC();
// The small-page devices, 74 names; nine of them have no known address.
std::span<const SfrEntry> ListD();

}  // namespace SfrLists

// How the SFR window treats one device option: which list names the reply's values, which of
// its names are shown and which can be written, how many reply values a refresh reads and how
// many grid rows a lookup by name searches. Options are compared exactly; an option of no known
// family gives rows without names that no lookup finds.
class CSfrDeviceRules {
public:
    static CSfrDeviceRules ForDevice(const QString& deviceOption);

    bool KnowsNames() const { return m_layout != Layout::Unnamed; }
    std::span<const SfrEntry> Entries() const { return m_entries; }
    // Name of reply entry e; empty for devices without names or past the list.
    QString Name(int entry) const;
    // Whether reply entry e takes a row (a hidden entry still consumes its reply characters).
    bool Shows(int entry) const;
    // n: a refresh reads the reply entries 0..n. Devices without names read one entry per
    // character of the reply.
    int LastEntry(qsizetype replyLength) const;
    // A lookup by name searches the first this many rows of the grid, header included; 0 when
    // the device's rows carry no names.
    int SearchedRows() const { return m_searchedRows; }
    // Address of a name this device lets the user write, -1 otherwise.
    int WritableAddress(const QString& name) const;

private:
    enum class Layout {
        Do80z520,    // list A, all shown and writable
        Vo80z510,    // list B, all shown, all but the program counter bytes writable
        FlashOnly,   // list C, as list B
        Zenva11Eva,  // list D, only names ZenVA1.1 also reads
        SmallPage,   // list D without RFCON and the SWI_ registers
        Orda,        // list D without HD_ON, the ADCH registers and the SWI_ registers
        Unnamed,     // any other option
    };

    CSfrDeviceRules(Layout layout, std::span<const SfrEntry> entries, int lastEntry,
                    int searchedRows, int writableCount);

    Layout m_layout;
    std::span<const SfrEntry> m_entries;
    int m_lastEntry;
    int m_searchedRows;
    int m_writableCount;  // the first this many entries may be written (if they have an address)
};
