#include "devices/DeviceTable.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceTableTest, FamiliesInDialogOrderWithTheirProducts)
{
    const auto families = DeviceFamilies();
    ASSERT_EQ(families.size(), 9u);
    EXPECT_EQ(families[0].family, "ZenVA1.0 Family");
    EXPECT_EQ(families[0].products.size(), 6);
    EXPECT_EQ(families[2].option, "-G ZENVA11EVA");
    EXPECT_EQ(families[8].family, "MANTIVEX1.0 Family");

    const int aType = FamilyIndexOfOption("-G DI80V590I");
    ASSERT_EQ(aType, 4);
    EXPECT_EQ(families[aType].family, "ZenVA2.0 Family - A type");
    EXPECT_EQ(families[aType].products,
              (QStringList{"HV89C591A0-PL44/TQ44", "HV81C591A0-PL44/TQ44"}));
    EXPECT_EQ(FamilyIndexOfOption(kPalomixDeviceOption), -1);
    EXPECT_EQ(FamilyIndexOfOption(""), -1);
    EXPECT_EQ(kDefaultDeviceOption, "-G DO80Z520");
}

TEST(DeviceTableTest, PredicatesCompareTheWholeOption)
{
    const struct {
        const char* option;
        bool flashOnly;
        bool smallPage;
    } rows[] = {
        {"-G VA80D590O", true, false},  {"-G DI80V590I", true, false},
        {"-G ZENVA21", false, true},    {"-G ZENVA11EVA", false, true},
        {"-G ORDA", false, true},       {"-G FELDAR10", false, true},
        {"-G MANTIVEX10", false, true}, {"-G DO80Z520", false, false},
        {"-G VO80Z510", false, false},  {"-G PALOMIX10", false, false},
        {"-G ZENVA2", false, false},    {"-G zenva21", false, false},
        {"-G ZENVA21 ", false, false},  {"", false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsFlashOnly(r.option), r.flashOnly) << r.option;
        EXPECT_EQ(IsSmallPage(r.option), r.smallPage) << r.option;
    }
}

}  // namespace
