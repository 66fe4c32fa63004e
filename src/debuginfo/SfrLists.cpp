/*
 * Holds the register lists of the supported chips and the rules that tie a device option to one of
 * them. ForDevice picks a list together with its layout and limits, and the other methods answer
 * from that choice without looking at the option again. List order is significant, because an
 * entry's index is also the index of its value in the emulator's reply. Hiding a register
 * therefore happens in Shows and never by removing it from a list.
 */
#include "debuginfo/SfrLists.h"

#include "devices/DeviceTable.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Negative, so that it cannot be mistaken for address 0x00, which PC_HIGH uses. WritableAddress
// skips entries that carry it.
constexpr int kNoAddress = -1;

// The array size has to follow the entries. Too many entries do not compile, but too few leave
// entries at the end with a null name and address 0. The indexes in ForDevice depend on the size
// as well.
constexpr std::array<SfrEntry, 54> kListA{{
    {"P0", 0x80},     {"SP", 0x81},      {"DPL", 0x82},     {"DPH", 0x83},    {"DPS", 0x86},
    {"PCON", 0x87},   {"TCON", 0x88},    {"TMOD", 0x89},    {"TL0", 0x8A},    {"TL1", 0x8B},
    {"TH0", 0x8C},    {"TH1", 0x8D},     {"CKCON", 0x8E},   {"P1", 0x90},     {"EXIF", 0x91},
    {"SCON", 0x98},   {"SBUF", 0x99},    {"P2", 0xA0},      {"P4", 0xA5},     {"P4SEL", 0xA6},
    {"IE", 0xA8},     {"SADDR", 0xA9},   {"P3", 0xB0},      {"IPH", 0xB7},    {"IP", 0xB8},
    {"SADEN", 0xB9},  {"PMR", 0xC4},     {"STATUS", 0xC5},  {"T2CON", 0xC8},  {"T2MOD", 0xC9},
    {"RCAP2L", 0xCA}, {"RCAP2H", 0xCB},  {"TL2", 0xCC},     {"TH2", 0xCD},    {"PSW", 0xD0},
    {"WDCON", 0xD8},  {"PWM0CON", 0xDC}, {"PWM1CON", 0xDD}, {"PWM0D", 0xDE},  {"PWM1D", 0xDF},
    {"ACC", 0xE0},    {"ADCSEL", 0xE2},  {"ALTSEL", 0xE3},  {"P0SEL", 0xE4},  {"P1SEL", 0xE5},
    {"P2SEL", 0xE6},  {"P3SEL", 0xE7},   {"EIE", 0xE8},     {"ADCR", 0xEE},   {"ADCON", 0xEF},
    {"B", 0xF0},      {"EIP", 0xF8},     {"PC_HIGH", 0x00}, {"PC_LOW", 0x01},
}};

// PC_HIGH and PC_LOW must stay last, at indexes 43 and 44. The writable count of 43 and the 44
// names used for the evaluation chip both cut the list by position.
constexpr std::array<SfrEntry, 45> kListB{{
    {"P0", 0x80},     {"SP", 0x81},     {"DPL", 0x82},    {"DPH", 0x83},     {"PCON", 0x87},
    {"TCON", 0x88},   {"TMOD", 0x89},   {"TL0", 0x8A},    {"TL1", 0x8B},     {"TH0", 0x8C},
    {"TH1", 0x8D},    {"P1", 0x90},     {"EXIF", 0x91},   {"SCON", 0x98},    {"SBUF", 0x99},
    {"P2", 0xA0},     {"IE", 0xA8},     {"IP", 0xB8},     {"OSCICN", 0xBE},  {"PMR", 0xC4},
    {"STATUS", 0xC5}, {"PSW", 0xD0},    {"P0TYPE", 0xD4}, {"P1TYPE", 0xD5},  {"P2TYPE", 0xD6},
    {"WDCON", 0xD8},  {"PWMCON", 0xDC}, {"PWMD", 0xDE},   {"ACC", 0xE0},     {"ADCSELH", 0xE1},
    {"ADCSEL", 0xE2}, {"ALTSEL", 0xE3}, {"P0SEL", 0xE4},  {"P1SEL", 0xE5},   {"P2SEL", 0xE6},
    {"EIE", 0xE8},    {"ADCR", 0xEE},   {"ADCON", 0xEF},  {"B", 0xF0},       {"P0DIR", 0xF4},
    {"P1DIR", 0xF5},  {"P2DIR", 0xF6},  {"EIP", 0xF8},    {"PC_HIGH", 0x00}, {"PC_LOW", 0x01},
}};

// The same name can have another address than in the other lists: P4 is 0xC0 here and 0xA5 in list
// A, and OSCICN is 0xC6 here and 0xBE in list B. An address must therefore come from the list of
// the device in use.
constexpr std::array<SfrEntry, 111> kListC{{
    {"P0", 0x80},      {"SP", 0x81},      {"DPL", 0x82},     {"DPH", 0x83},     {"PCON", 0x87},
    {"TCON", 0x88},    {"TMOD", 0x89},    {"TL0", 0x8A},     {"TL1", 0x8B},     {"TH0", 0x8C},
    {"TH1", 0x8D},     {"CKCON", 0x8E},   {"P1", 0x90},      {"EXIF", 0x91},    {"C0CAP0L", 0x92},
    {"C0CAP1L", 0x93}, {"C0CAP2L", 0x94}, {"C0CAP3L", 0x95}, {"C0CAP4L", 0x96}, {"C0CAP5L", 0x97},
    {"SCON", 0x98},    {"SBUF", 0x99},    {"C0CAP0H", 0x9A}, {"C0CAP1H", 0x9B}, {"C0CAP2H", 0x9C},
    {"C0CAP3H", 0x9D}, {"C0CAP4H", 0x9E}, {"C0CAP5H", 0x9F}, {"P2", 0xA0},      {"SBUF1", 0xA1},
    {"C0CAPM0", 0xA2}, {"C0CAPM1", 0xA3}, {"C0CAPM2", 0xA4}, {"C0CAPM3", 0xA5}, {"C0CAPM4", 0xA6},
    {"C0CAPM5", 0xA7}, {"IE", 0xA8},      {"SADDR", 0xA9},   {"SADDR1", 0xAA},  {"SADEN1", 0xAB},
    {"C0CON", 0xAC},   {"C0MOD", 0xAD},   {"C0L", 0xAE},     {"C0H", 0xAF},     {"P3", 0xB0},
    {"SCON1", 0xB1},   {"P5", 0xB2},      {"P6", 0xB3},      {"P7", 0xB4},      {"P8", 0xB5},
    {"P9", 0xB6},      {"IPH", 0xB7},     {"IP", 0xB8},      {"SADEN", 0xB9},   {"P5DIR", 0xBA},
    {"P6DIR", 0xBB},   {"P7DIR", 0xBC},   {"P8DIR", 0xBD},   {"P9DIR", 0xBE},   {"AUXAD", 0xBF},
    {"P4", 0xC0},      {"P5PUP", 0xC2},   {"P6PUP", 0xC3},   {"PMR", 0xC4},     {"STATUS", 0xC5},
    {"OSCICN", 0xC6},  {"IOCFG", 0xC7},   {"T2CON", 0xC8},   {"T2MOD", 0xC9},   {"RCAP2L", 0xCA},
    {"RCAP2H", 0xCB},  {"TL2", 0xCC},     {"TH2", 0xCD},     {"C1CON", 0xCE},   {"C1MOD", 0xCF},
    {"PSW", 0xD0},     {"C1CAP0L", 0xD2}, {"C1CAP1L", 0xD3}, {"C1CAP2L", 0xD4}, {"C1CAP3L", 0xD5},
    {"C1CAP4L", 0xD6}, {"C1CAP5L", 0xD7}, {"WDCON", 0xD8},   {"P7PUP", 0xD9},   {"C1CAP0H", 0xDA},
    {"C1CAP1H", 0xDB}, {"C1CAP2H", 0xDC}, {"C1CAP3H", 0xDD}, {"C1CAP4H", 0xDE}, {"C1CAP5H", 0xDF},
    {"ACC", 0xE0},     {"P8PUP", 0xE1},   {"C1CAPM0", 0xE2}, {"C1CAPM1", 0xE3}, {"C1CAPM2", 0xE4},
    {"C1CAPM3", 0xE5}, {"C1CAPM4", 0xE6}, {"C1CAPM5", 0xE7}, {"EIE", 0xE8},     {"P9PUP", 0xE9},
    {"C1L", 0xEA},     {"C1H", 0xEB},     {"ADCHEN", 0xEC},  {"ADCSEL", 0xED},  {"ADCR", 0xEE},
    {"ADCON", 0xEF},   {"B", 0xF0},       {"FAEN", 0xF7},    {"EIP", 0xF8},     {"PC_HIGH", 0x00},
    {"PC_LOW", 0x01},
}};

// The nine registers without an address are shown where the device has them, never written.
constexpr std::array<SfrEntry, 74> kListD{{
    {"P0", 0x80},
    {"SP", 0x81},
    {"DPL", 0x82},
    {"DPH", 0x83},
    {"PCON", 0x87},
    {"TCON", 0x88},
    {"TMOD", 0x89},
    {"TL0", 0x8A},
    {"TL1", 0x8B},
    {"TH0", 0x8C},
    {"TH1", 0x8D},
    {"RFCON", kNoAddress},
    {"P1", 0x90},
    {"EXIF", 0x91},
    {"HD_ON", kNoAddress},
    {"CLKOFF", 0x94},
    {"RINGCON", 0x95},
    {"LVDCON", 0x96},
    {"LVDST", 0x97},
    {"SCON", 0x98},
    {"SBUF", 0x99},
    {"I2C_SCON", 0x9A},
    {"I2C_SDEV", 0x9B},
    {"I2C_SADR", 0x9C},
    {"I2C_SDAT", 0x9D},
    {"I2C_MDAT", 0x9E},
    {"P2", 0xA0},
    {"I2C_MCON", 0xA2},
    {"I2C_MDEV", 0xA3},
    {"I2C_MADR", 0xA4},
    {"I2C_MNUM", 0xA5},
    {"I2C_MSCL", 0xA6},
    {"I2C_MSCH", 0xA7},
    {"IE", 0xA8},
    {"SWI_UTC", kNoAddress},
    {"SWI_BUF", kNoAddress},
    {"SWI_CRC", kNoAddress},
    {"SWI_CON", kNoAddress},
    {"P3", 0xB0},
    {"IP", 0xB8},
    {"OSCICN", 0xBE},
    {"PMR", 0xC4},
    {"STATUS", 0xC5},
    {"PSW", 0xD0},
    {"P0TYPE", 0xD4},
    {"P1TYPE", 0xD5},
    {"P2TYPE", 0xD6},
    {"P3TYPE", 0xD7},
    {"WDCON", 0xD8},
    {"ADCHL", kNoAddress},
    {"ADCHH", kNoAddress},
    {"ADCHSEL", kNoAddress},
    {"PWMCON", 0xDC},
    {"PWMD", 0xDE},
    {"ACC", 0xE0},
    {"ADCSELH", 0xE1},
    {"ADCSEL", 0xE2},
    {"ALTSEL", 0xE3},
    {"P0SEL", 0xE4},
    {"P1SEL", 0xE5},
    {"P2SEL", 0xE6},
    {"P3SEL", 0xE7},
    {"EIE", 0xE8},
    {"ADCR", 0xEE},
    {"ADCON", 0xEF},
    {"B", 0xF0},
    {"P0DIR", 0xF4},
    {"P1DIR", 0xF5},
    {"P2DIR", 0xF6},
    {"P3DIR", 0xF7},
    {"EIP", 0xF8},
    {"EEAEN", 0xFF},
    {"PC_HIGH", 0x00},
    {"PC_LOW", 0x01},
}};

}  // namespace

namespace SfrLists {

// The span points into a constant array that lives as long as the program, so CSfrDeviceRules can
// keep it without owning a copy.
std::span<const SfrEntry> ListA()
{
    return kListA;
}

std::span<const SfrEntry> ListB()
{
    return kListB;
}

std::span<const SfrEntry> ListC()
{
    return kListC;
}

std::span<const SfrEntry> ListD()
{
    return kListD;
}

}  // namespace SfrLists

namespace {

// These two options share list D with the other small-page devices and differ only in which names
// are shown.
const QString kZenva11EvaOption = QStringLiteral("-G ZENVA11EVA");
const QString kOrdaOption = QStringLiteral("-G ORDA");

// The ZenVA1.1 evaluation chip shows what ZenVA1.1 reads, without the low program counter byte.
constexpr std::size_t kZenva11EvaNamesOfListB = 44;

// Compares whole names, case included, and searches from the front, which is enough for lists this
// short.
bool Contains(std::span<const SfrEntry> entries, const QString& name)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const SfrEntry& e) { return name == QLatin1String(e.name); });
}

}  // namespace

CSfrDeviceRules::CSfrDeviceRules(Layout layout, std::span<const SfrEntry> entries, int lastEntry,
                                 int searchedRows, int writableCount)
    : m_layout(layout),
      m_entries(entries),
      m_lastEntry(lastEntry),
      m_searchedRows(searchedRows),
      m_writableCount(writableCount)
{}

// The first test that matches decides. The three numbers of each result are the last reply index,
// the rows searched by name and the count of writable entries. They are tied to the list, so
// adding a register means changing them too.
CSfrDeviceRules CSfrDeviceRules::ForDevice(const QString& deviceOption)
{
    using namespace SfrLists;
    if (deviceOption == kDo80z520DeviceOption) {
        // List A has 54 names, so the last reply index is 53. The 53 searched rows are the header
        // and 52 entries, which ends at EIP, just before the program counter bytes.
        return {Layout::Do80z520, ListA(), 53, 53, 54};
    }
    if (deviceOption == kVo80z510DeviceOption) {
        // The writable count of 43 covers indexes 0 to 42, from P0 to EIP, and so shuts out
        // PC_HIGH and PC_LOW.
        return {Layout::Vo80z510, ListB(), 44, 42, 43};
    }
    if (IsFlashOnly(deviceOption)) {
        // EIP is at index 108, so a writable count of 109 again stops right before the program
        // counter bytes.
        return {Layout::FlashOnly, ListC(), 110, 108, 109};
    }
    if (IsSmallPage(deviceOption)) {
        // The option must already have passed IsSmallPage. One that equals neither constant gets
        // the general small-page layout.
        const Layout layout = deviceOption == kZenva11EvaOption ? Layout::Zenva11Eva
                              : deviceOption == kOrdaOption     ? Layout::Orda
                                                                : Layout::SmallPage;
        // The writable count takes in all 74 entries. The nine without an address are refused
        // later by WritableAddress, so they need no count of their own.
        return {layout, ListD(), 73, 73, 74};
    }
    // An empty list makes Name return empty text and WritableAddress return -1, so neither needs a
    // test for this layout.
    return {Layout::Unnamed, {}, -1, 0, 0};
}

QString CSfrDeviceRules::Name(int entry) const
{
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_entries.size()) {
        return {};
    }
    return QString::fromLatin1(m_entries[static_cast<std::size_t>(entry)].name);
}

bool CSfrDeviceRules::Shows(int entry) const
{
    // Built on the first call and then shared, since Shows is asked entry by entry. The order
    // matters: the two lists below are made from this one.
    static const QStringList kSerialWire{"SWI_UTC", "SWI_BUF", "SWI_CRC", "SWI_CON"};
    static const QStringList kHiddenOnSmallPage = QStringList{"RFCON"} + kSerialWire;
    static const QStringList kHiddenOnOrda =
        QStringList{"ADCHL", "ADCHH", "ADCHSEL", "HD_ON"} + kSerialWire;

    // Must precede the range test, because this layout has no entries and every row would
    // otherwise be hidden.
    if (m_layout == Layout::Unnamed) {
        return true;
    }
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_entries.size()) {
        return false;
    }
    const QString name = Name(entry);
    switch (m_layout) {
    case Layout::Zenva11Eva:
        // A list D name is shown only if it is among the first 44 names of list B. PWMD is in both
        // and appears, while CLKOFF is only in list D and stays hidden.
        return Contains(SfrLists::ListB().first(kZenva11EvaNamesOfListB), name);
    case Layout::SmallPage:
        return !kHiddenOnSmallPage.contains(name);
    case Layout::Orda:
        return !kHiddenOnOrda.contains(name);
    default:
        return true;
    }
}

int CSfrDeviceRules::LastEntry(qsizetype replyLength) const
{
    return m_layout == Layout::Unnamed ? static_cast<int>(replyLength) : m_lastEntry;
}

int CSfrDeviceRules::WritableAddress(const QString& name) const
{
    // Asking first() for more elements than the span holds is undefined behaviour, so the count is
    // capped at the list size.
    const auto writable =
        m_entries.first(std::min(m_entries.size(), static_cast<std::size_t>(m_writableCount)));
    for (const SfrEntry& e : writable) {
        // The address test keeps a register such as RFCON from being taken as found. Address 0
        // passes, so on list A PC_HIGH yields 0x00, whereas on list B it lies past the writable
        // part and yields -1.
        if (e.address >= 0 && name == QLatin1String(e.name)) {
            return e.address;
        }
    }
    return -1;
}
