/*
 * Holds the chip table and finds entries by index or by name. Each entry must stand at the
 * position its index field gives, because one lookup subscripts the table and the other returns
 * that field.
 */
#include "isp/IspDeviceProfile.h"

#include <algorithm>
#include <array>

namespace {

constexpr CIspTimingByte kLargePageTiming[] = {
    {0x0008, 0xC7}, {0x0009, 0x00}, {0x000A, 0x3F}, {0x000B, 0x09},
    {0x000C, 0x00}, {0x000D, 0x7F}, {0x000E, 0x38}, {0x000F, 0x01},
};
// The first two bytes are the programTime 0x2710, low byte first, so the two must change together.
constexpr CIspTimingByte kSmallPageTiming[] = {{0x2002, 0x10}, {0x2003, 0x27}, {0x2004, 0x00}};

constexpr CIspDeviceProfile SmallChip(const char* name, int index, int codeSize, int eepromSize)
{
    return {name,   index,  codeSize, eepromSize, 32, 0x8A, 5000, 0x2710, kSmallPageTiming,
            0x2000, 0x3400, 3072,     false};
}

constexpr std::array<CIspDeviceProfile, kIspDeviceCount> kProfiles{{
    SmallChip("ZENVA1.1", 0, 0x2000, 0),
    {"ZENVA2.0", 1, 0xF800, 0x800, 240, 0x82, 1000, 0x00C7, kLargePageTiming, 0x0000, 0xF800, 2048,
     true},
    SmallChip("ZENVA2.1", 2, 0x1C00, 0x400),
    SmallChip("FELDAR1.0", 3, 0x1C00, 0x400),
    SmallChip("MANTIVEX1.0", 4, 0x1C00, 0x400),
    SmallChip("ORDA1.0", 5, 0x1C00, 0x400),
}};

}  // namespace

const CIspDeviceProfile& IspDeviceProfile(int index)
{
    // Clamping turns -1, the result of a failed name lookup, into the first chip, so callers must
    // test for it beforehand.
    return kProfiles[static_cast<std::size_t>(std::clamp(index, 0, kIspDeviceCount - 1))];
}

int IspDeviceIndexOfName(const QString& name)
{
    for (const CIspDeviceProfile& p : kProfiles) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            return p.index;
        }
    }
    return -1;
}
