// The Device dialog's behaviour: the family shown for the current option, the products of a
// family, and what OK stores and saves.
#include "ide/CDeviceSelection.h"

#include "TestEnvironment.h"
#include "devices/DeviceTable.h"
#include "host/ProfileFile.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the dialog object against real settings and a real workspace kept in a temporary folder,
// with a headless user interface in place of windows. Open takes the family from m_Device in the
// shared settings, SelectFamily changes only what the dialog holds, and Ok writes the choice back.
// The outcome is checked in memory and also in the files themselves, option.ini for the settings
// and demo.tvp for the workspace.
class DeviceSelectionTest : public testing::Test {
protected:
    DeviceSelectionTest()
    {
        // The trailing slash is needed because the file name is appended to this path as it
        // stands.
        m_settings.m_SystemPath = m_tmp.path() + "/";
        m_ui.SetErrorSink([](const QString&) {});
    }
    QString OptionIni(const QString& key) const
    {
        // The default text tells a missing key from one stored with an empty value, which the OK
        // test relies on.
        return CProfileFile::ReadString(m_tmp.path() + "/option.ini", "Option", key, "<absent>");
    }

    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    // Declared after the settings and the user interface because members are built in this order
    // and this one takes both by reference.
    CWorkspace m_ws{m_settings, m_ui};
    CDeviceSelection m_dialog{m_settings, m_ws, m_ui};
};

TEST_F(DeviceSelectionTest, OpensOnTheFamilyOfTheCurrentOption)
{
    const struct {
        QString option;
        int family;
        QStringList products;
    } rows[] = {
        {"-G DI80V590I", 4, {"HV89C591A0-PL44/TQ44", "HV81C591A0-PL44/TQ44"}},
        {"", 0, DeviceFamilies()[0].products},
        {"-G MANTIVEX10", 8, {"MANTIVEX1.0"}},
        {"-G PALOMIX10", -1, {}},
        {"-G zenva21", -1, {}},  // the comparison is exact
    };
    // One dialog is reopened for every row, so Open must also clear old state: after family 8, the
    // next row expects -1 and no products.
    for (const auto& r : rows) {
        m_settings.m_Device = r.option;
        m_dialog.Open();
        EXPECT_EQ(m_dialog.SelectedFamily(), r.family) << r.option.toStdString();
        EXPECT_EQ(m_dialog.Products(), r.products);
    }
    EXPECT_EQ(m_dialog.Families().size(), 9);
    EXPECT_EQ(m_dialog.Families()[2], "ZenVA1.1 Family with Rariro52");
}

TEST_F(DeviceSelectionTest, ChangingTheFamilyRefillsTheProducts)
{
    m_settings.m_Device = "-G DO80Z520";
    m_dialog.Open();
    m_dialog.SelectFamily(5);
    EXPECT_EQ(m_dialog.Products(), QStringList{"HV89C520A0"});
    m_dialog.SelectFamily(-1);
    EXPECT_TRUE(m_dialog.Products().isEmpty());
    EXPECT_EQ(m_settings.m_Device, "-G DO80Z520");  // nothing stored before OK
}

TEST_F(DeviceSelectionTest, OkStoresTheOptionAndSavesSettingsAndWorkspace)
{
    // The workspace must be open for OK to write the option into demo.tvp as well.
    ASSERT_EQ(m_ws.NewWorkspace("demo", m_tmp.path() + "/w", false),
              CWorkspace::CreateResult::Created);
    m_dialog.Open();
    m_dialog.SelectFamily(2);
    ASSERT_TRUE(m_dialog.Ok());
    EXPECT_EQ(m_settings.m_Device, "-G ZENVA11EVA");
    EXPECT_TRUE(IsSmallPage(m_settings.m_Device));
    EXPECT_EQ(OptionIni("Device"), "-G ZENVA11EVA");
    EXPECT_EQ(CProfileFile::ReadString(m_tmp.path() + "/w/demo.tvp", "Option", "Device"),
              "-G ZENVA11EVA");

    // A device outside the dialog's families: OK without a choice stores the empty option.
    m_settings.m_Device = kPalomixDeviceOption;
    // Closing comes after the new m_Device is set, so that value is what reaches demo.tvp; the
    // later OK changes option.ini alone.
    m_ws.CloseWorkspace();
    m_dialog.Open();
    ASSERT_TRUE(m_dialog.Ok());
    EXPECT_EQ(m_settings.m_Device, "");
    EXPECT_EQ(OptionIni("Device"), "");
    EXPECT_EQ(CProfileFile::ReadString(m_tmp.path() + "/w/demo.tvp", "Option", "Device"),
              "-G PALOMIX10");  // closed before OK: the file keeps what closing saved
}

TEST_F(DeviceSelectionTest, OkReportsASettingsFileThatCannotBeWritten)
{
    // The parent folders do not exist, so option.ini cannot be created there.
    m_settings.m_SystemPath = m_tmp.path() + "/missing/dir/";
    m_dialog.Open();
    EXPECT_FALSE(m_dialog.Ok());
    EXPECT_EQ(m_ui.Messages(),
              QStringList{"Cannot write " + m_tmp.path() + "/missing/dir/option.ini"});
}

}  // namespace
