/*
 * Checks the device table: families with their options and products, the lookup from an option to
 * a family index, and the predicates IsFlashOnly() and IsSmallPage(). The first test reads the
 * table by position, so the order of the families is part of what it fixes. The second runs once
 * per option text and puts that text to both predicates.
 */
#include "devices/DeviceTable.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceTableTest, FamiliesInDialogOrderWithTheirProducts)
{
    const auto families = DeviceFamilies();
    // Stops the test on a wrong size, because the checks below index up to families[8].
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
    // The Palomix option belongs to no family in the table, so a caller must handle -1 before
    // using the result as an index.
    EXPECT_EQ(FamilyIndexOfOption(kPalomixDeviceOption), -1);
    EXPECT_EQ(FamilyIndexOfOption(""), -1);
    EXPECT_EQ(kDefaultDeviceOption, "-G DO80Z520");
}

struct PredicateCase {
    const char* name;
    const char* option;
    bool flashOnly;
    bool smallPage;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const PredicateCase& c, std::ostream* os)
{
    *os << c.name;
}

class DevicePredicateTest : public testing::TestWithParam<PredicateCase> {};

TEST_P(DevicePredicateTest, ComparesTheWholeOption)
{
    EXPECT_EQ(IsFlashOnly(GetParam().option), GetParam().flashOnly);
    EXPECT_EQ(IsSmallPage(GetParam().option), GetParam().smallPage);
}

// The last five cases are near misses: a cut-off name, other case, a trailing blank, no "-G " and
// an empty text must match neither predicate. GoogleTest needs unique case names without blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Options, DevicePredicateTest,
    testing::Values(PredicateCase{"ZenVA20GType", "-G VA80D590O", true, false},
                    PredicateCase{"ZenVA20AType", "-G DI80V590I", true, false},
                    PredicateCase{"ZenVA21", "-G ZENVA21", false, true},
                    PredicateCase{"ZenVA11WithRariro52", "-G ZENVA11EVA", false, true},
                    PredicateCase{"Orda", "-G ORDA", false, true},
                    PredicateCase{"Feldar10", "-G FELDAR10", false, true},
                    PredicateCase{"Mantivex10", "-G MANTIVEX10", false, true},
                    PredicateCase{"ZenVA10", "-G DO80Z520", false, false},
                    PredicateCase{"ZenVA11", "-G VO80Z510", false, false},
                    PredicateCase{"Palomix10", "-G PALOMIX10", false, false},
                    PredicateCase{"PrefixOfAnOption", "-G ZENVA2", false, false},
                    PredicateCase{"LowerCase", "-G zenva21", false, false},
                    PredicateCase{"TrailingBlank", "-G ZENVA21 ", false, false},
                    PredicateCase{"NameWithoutPrefix", "ZENVA21", false, false},
                    PredicateCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
