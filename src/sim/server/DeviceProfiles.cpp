/*
 * Turns text tables into the register lists and programmer profiles that belong to a device name.
 * A lookup compares the name with the device rows, and the matching row supplies a register list
 * and an index into the profile table. Register lists are parsed from their text on first use and
 * then kept in function-local statics, so the pointer stored in a choice stays valid for the rest
 * of the run. Devices whose rows name the same list function share one parsed list.
 */
#include "server/DeviceProfiles.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Sim {
namespace {

// Register lists in the order of the `g` reply, "NAME HEX" pairs.
constexpr const char* kListA =
    "P0 80, SP 81, DPL 82, DPH 83, DPS 86, PCON 87, TCON 88, TMOD 89, TL0 8A, TL1 8B, TH0 8C, "
    "TH1 8D, CKCON 8E, P1 90, EXIF 91, SCON 98, SBUF 99, P2 A0, P4 A5, P4SEL A6, IE A8, "
    "SADDR A9, P3 B0, IPH B7, IP B8, SADEN B9, PMR C4, STATUS C5, T2CON C8, T2MOD C9, "
    "RCAP2L CA, RCAP2H CB, TL2 CC, TH2 CD, PSW D0, WDCON D8, PWM0CON DC, PWM1CON DD, PWM0D DE, "
    "PWM1D DF, ACC E0, ADCSEL E2, ALTSEL E3, P0SEL E4, P1SEL E5, P2SEL E6, P3SEL E7, EIE E8, "
    "ADCR EE, ADCON EF, B F0, EIP F8, PC_HIGH 00, PC_LOW 01";

constexpr const char* kListB =
    "P0 80, SP 81, DPL 82, DPH 83, PCON 87, TCON 88, TMOD 89, TL0 8A, TL1 8B, TH0 8C, TH1 8D, "
    "P1 90, EXIF 91, SCON 98, SBUF 99, P2 A0, IE A8, IP B8, OSCICN BE, PMR C4, STATUS C5, "
    "PSW D0, P0TYPE D4, P1TYPE D5, P2TYPE D6, WDCON D8, PWMCON DC, PWMD DE, ACC E0, ADCSELH E1, "
    "ADCSEL E2, ALTSEL E3, P0SEL E4, P1SEL E5, P2SEL E6, EIE E8, ADCR EE, ADCON EF, B F0, "
    "P0DIR F4, P1DIR F5, P2DIR F6, EIP F8, PC_HIGH 00, PC_LOW 01";

constexpr const char* kListC =
    "P0 80, SP 81, DPL 82, DPH 83, PCON 87, TCON 88, TMOD 89, TL0 8A, TL1 8B, TH0 8C, TH1 8D, "
    "CKCON 8E, P1 90, EXIF 91, C0CAP0L 92, C0CAP1L 93, C0CAP2L 94, C0CAP3L 95, C0CAP4L 96, "
    "C0CAP5L 97, SCON 98, SBUF 99, C0CAP0H 9A, C0CAP1H 9B, C0CAP2H 9C, C0CAP3H 9D, C0CAP4H 9E, "
    "C0CAP5H 9F, P2 A0, SBUF1 A1, C0CAPM0 A2, C0CAPM1 A3, C0CAPM2 A4, C0CAPM3 A5, C0CAPM4 A6, "
    "C0CAPM5 A7, IE A8, SADDR A9, SADDR1 AA, SADEN1 AB, C0CON AC, C0MOD AD, C0L AE, C0H AF, "
    "P3 B0, SCON1 B1, P5 B2, P6 B3, P7 B4, P8 B5, P9 B6, IPH B7, IP B8, SADEN B9, P5DIR BA, "
    "P6DIR BB, P7DIR BC, P8DIR BD, P9DIR BE, AUXAD BF, P4 C0, P5PUP C2, P6PUP C3, PMR C4, "
    "STATUS C5, OSCICN C6, IOCFG C7, T2CON C8, T2MOD C9, RCAP2L CA, RCAP2H CB, TL2 CC, TH2 CD, "
    "C1CON CE, C1MOD CF, PSW D0, C1CAP0L D2, C1CAP1L D3, C1CAP2L D4, C1CAP3L D5, C1CAP4L D6, "
    "C1CAP5L D7, WDCON D8, P7PUP D9, C1CAP0H DA, C1CAP1H DB, C1CAP2H DC, C1CAP3H DD, "
    "C1CAP4H DE, C1CAP5H DF, ACC E0, P8PUP E1, C1CAPM0 E2, C1CAPM1 E3, C1CAPM2 E4, C1CAPM3 E5, "
    "C1CAPM4 E6, C1CAPM5 E7, EIE E8, P9PUP E9, C1L EA, C1H EB, ADCHEN EC, ADCSEL ED, ADCR EE, "
    "ADCON EF, B F0, FAEN F7, EIP F8, PC_HIGH 00, PC_LOW 01";

// List D: the reply order, then the addresses of the names that have one.
constexpr const char* kListDOrder =
    "P0 SP DPL DPH PCON TCON TMOD TL0 TL1 TH0 TH1 RFCON P1 EXIF HD_ON CLKOFF RINGCON LVDCON "
    "LVDST SCON SBUF I2C_SCON I2C_SDEV I2C_SADR I2C_SDAT I2C_MDAT P2 I2C_MCON I2C_MDEV I2C_MADR "
    "I2C_MNUM I2C_MSCL I2C_MSCH IE SWI_UTC SWI_BUF SWI_CRC SWI_CON P3 IP OSCICN PMR STATUS PSW "
    "P0TYPE P1TYPE P2TYPE P3TYPE WDCON ADCHL ADCHH ADCHSEL PWMCON PWMD ACC ADCSELH ADCSEL ALTSEL "
    "P0SEL P1SEL P2SEL P3SEL EIE ADCR ADCON B P0DIR P1DIR P2DIR P3DIR EIP EEAEN PC_HIGH PC_LOW";

constexpr const char* kListDAddresses =
    "P0 80, SP 81, DPL 82, DPH 83, PCON 87, TCON 88, TMOD 89, TL0 8A, TL1 8B, TH0 8C, TH1 8D, "
    "P1 90, EXIF 91, CLKOFF 94, RINGCON 95, LVDCON 96, LVDST 97, SCON 98, SBUF 99, I2C_SCON 9A, "
    "I2C_SDEV 9B, I2C_SADR 9C, I2C_SDAT 9D, I2C_MDAT 9E, P2 A0, I2C_MCON A2, I2C_MDEV A3, "
    "I2C_MADR A4, I2C_MNUM A5, I2C_MSCL A6, I2C_MSCH A7, IE A8, P3 B0, IP B8, OSCICN BE, "
    "PMR C4, STATUS C5, PSW D0, P0TYPE D4, P1TYPE D5, P2TYPE D6, P3TYPE D7, WDCON D8, "
    "PWMCON DC, PWMD DE, ACC E0, ADCSELH E1, ADCSEL E2, ALTSEL E3, P0SEL E4, P1SEL E5, "
    "P2SEL E6, P3SEL E7, EIE E8, ADCR EE, ADCON EF, B F0, P0DIR F4, P1DIR F5, P2DIR F6, "
    "P3DIR F7, EIP F8, EEAEN FF, PC_HIGH 00, PC_LOW 01";

// Cuts the text at commas, strips leading blanks, then separates name and hex digits at the first
// blank: "P0 80, SP 81" gives {P0, 0x80} and {SP, 0x81}. Text order is kept because the register
// reply is positional. The tables must be well formed, since std::stoi throws when an item holds
// no hex digits.
std::vector<CSfrEntry> ParsePairs(std::string_view text)
{
    std::vector<CSfrEntry> list;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        // Without a further comma, item already holds the whole rest and the text must be emptied
        // by hand: npos + 1 wraps to 0, so substr would return the same text and the loop would
        // never end.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        size_t blank = item.find(' ');
        list.push_back({std::string(item.substr(0, blank)),
                        std::stoi(std::string(item.substr(blank + 1)), nullptr, 16)});
    }
    return list;
}

// Joins the two strings of list D by name: the order string fixes the positions, the address
// string fills in the values. TCON is found and becomes 0x88, while RFCON has no pair and becomes
// -1 but still keeps its place in the list.
std::vector<CSfrEntry> ParseListD()
{
    std::map<std::string, int> addresses;
    for (const CSfrEntry& e : ParsePairs(kListDAddresses)) {
        addresses[e.name] = e.address;
    }
    std::vector<CSfrEntry> list;
    std::string_view order = kListDOrder;
    while (!order.empty()) {
        size_t blank = order.find(' ');
        std::string name(order.substr(0, blank));
        order = blank == std::string_view::npos ? std::string_view() : order.substr(blank + 1);
        auto it = addresses.find(name);
        list.push_back({name, it == addresses.end() ? -1 : it->second});
    }
    return list;
}

// The list is parsed on the first call, and C++ guarantees that a local static is initialized once
// even with several threads. Callers may keep the address of the result.
const std::vector<CSfrEntry>& ListA()
{
    static const auto l = ParsePairs(kListA);
    return l;
}
const std::vector<CSfrEntry>& ListB()
{
    static const auto l = ParsePairs(kListB);
    return l;
}
const std::vector<CSfrEntry>& ListC()
{
    static const auto l = ParsePairs(kListC);
    return l;
}
const std::vector<CSfrEntry>& ListD()
{
    static const auto l = ParseListD();
    return l;
}

// A row's position must equal its index field, because WriterProfile and the device rows select by
// position. Code and EEPROM sizes add up to the end of the flash: 0x1C00 + 0x400 = 0x2000, and
// 0xF800 + 0x800 = 0x10000.
constexpr CWriterProfile kProfiles[kWriterProfileCount] = {
    {"ZENVA1.1", 0, 0x2000, 0, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
    {"ZENVA2.0", 1, 0xF800, 0x800, 0x82, 0x00C7, 0x0000, 0xF800, 2048},
    {"ZENVA2.1", 2, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
    {"FELDAR1.0", 3, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
    {"MANTIVEX1.0", 4, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
    {"ORDA1.0", 5, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
};

struct CDeviceRow {
    const char* ideName;     // the IDE's option without "-G "
    const char* writerName;  // the writer's name for the same chip, or nullptr
    // A function instead of a list pointer, so that a list is not parsed until a row that uses it
    // is chosen.
    const std::vector<CSfrEntry>& (*list)();
    // Position in kProfiles.
    int writerIndex;
};

// The emulator-only devices have no writer profile of their own; they program as ZENVA2.0,
// the profile the IDE's non-small-page flash update is written for (VO80Z510 is the ZenVA1.1
// chip, so it takes that profile).
const CDeviceRow kDevices[] = {
    {"DO80Z520", nullptr, ListA, 1},         {"VO80Z510", nullptr, ListB, 0},
    {"PALOMIX10", nullptr, ListA, 1},        {"VA80D590O", "ZENVA2.0", ListC, 1},
    {"DI80V590I", nullptr, ListC, 1},        {"ZENVA11EVA", "ZENVA1.1", ListD, 0},
    {"ZENVA21", "ZENVA2.1", ListD, 2},       {"FELDAR10", "FELDAR1.0", ListD, 3},
    {"MANTIVEX10", "MANTIVEX1.0", ListD, 4}, {"ORDA", "ORDA1.0", ListD, 5},
};

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has, and would run past the end of a shorter b.
bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::toupper is undefined for negative values other than EOF, which a plain char
               // above 0x7F can be, hence the casts.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Calls the row's list function, which parses the list if this is its first use, and stores the
// address of the static result. No list is copied.
CDeviceChoice MakeChoice(const CDeviceRow& row)
{
    return {std::string("-G ") + row.ideName, &row.list(), row.writerIndex};
}

}  // namespace

const CWriterProfile& WriterProfile(int index)
{
    // An index out of range takes the nearest row: -1 gives row 0 and 9 gives row 5.
    return kProfiles[std::clamp(index, 0, kWriterProfileCount - 1)];
}

// Tries the IDE name and the writer name of each row in table order and returns the first match.
// The prefix is removed before both comparisons, so "-g zenva2.1" finds the same row as "ZENVA21".
std::optional<CDeviceChoice> FindDevice(std::string_view name)
{
    // The length must exceed three, so a bare "-G " is left as it is and matches no row.
    if (name.size() > 3 && SameText(name.substr(0, 3), "-G ")) {
        name.remove_prefix(3);
    }
    for (const CDeviceRow& row : kDevices) {
        // writerName is tested first because a string_view must not be built from a null pointer.
        if (SameText(name, row.ideName) || (row.writerName && SameText(name, row.writerName))) {
            return MakeChoice(row);
        }
    }
    return std::nullopt;
}

// The default is simply the first row, so a new row must not be put in front of it.
CDeviceChoice DefaultDevice()
{
    return MakeChoice(kDevices[0]);
}

// Builds the text from the same table that FindDevice searches, so a new row shows up here by
// itself. A row with a writer name prints as "ZENVA21 (ZENVA2.1)", one without as the IDE name
// alone.
std::string KnownDeviceNames()
{
    std::string names;
    for (const CDeviceRow& row : kDevices) {
        names += names.empty() ? "" : ", ";
        names += row.ideName;
        if (row.writerName) {
            names += std::string(" (") + row.writerName + ")";
        }
    }
    return names;
}

}  // namespace Sim
