// The Option sheet's behaviour: what the style choices write into the pages, the KEIL directory
// check with its fallback, and what OK stores and saves.
#include "ide/COptionSheet.h"

#include "TestEnvironment.h"
#include "host/ProfileFile.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the option sheet by calling its methods and checks what lands in the pages, the settings
// store and the files on disk. Each test fills the settings, calls Open to load them into the
// pages, then edits the pages or picks a style; the test of OK also saves. Sheet, workspace and
// test code share one settings store and one headless UI, whose recorded messages are compared.
class OptionSheetTest : public testing::Test {
protected:
    OptionSheetTest()
    {
        // Each test gets a new fixture and so a new directory, which lets a test take a missing
        // option.ini as proof that nothing was saved.
        m_settings.m_SystemPath = m_tmp.path() + "/";
        // The sink drops the text; Messages() still records it, and the tests read it there.
        m_ui.SetErrorSink([](const QString&) {});
    }
    // A KEIL directory holding the given tools.
    QString KeilDirectory(const QStringList& tools) const
    {
        const QString dir = m_tmp.path() + "/keil/";
        QDir().mkpath(dir);
        for (const QString& tool : tools) {
            KorvanTest::WriteFile(dir + tool, "");
        }
        return dir;
    }

    // Members are built in this order, so the store and the UI exist before the workspace and the
    // sheet that are given them, and the directory is removed last.
    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws{m_settings, m_ui};
    COptionSheet m_sheet{m_settings, m_ws, m_ui};
};

TEST_F(OptionSheetTest, NewStyleWritesItsDefaultsOverEditedPages)
{
    m_settings.m_CompilerStyle = kStyleKeil;
    m_settings.m_CompilerPath = "/opt/k/c51";
    m_sheet.Open();
    EXPECT_EQ(m_sheet.Style(), kStyleKeil);
    EXPECT_EQ(m_sheet.Tools().compilerPath, "/opt/k/c51");
    m_sheet.Tools().asmOption = "edited";
    m_sheet.ChooseNewStyle();
    const ToolchainProfile expected = ProfileForStyle(kStyleNew, QString());
    EXPECT_EQ(m_sheet.Style(), kStyleNew);
    EXPECT_EQ(m_sheet.Tools().compilerPath, expected.compilerPath);
    EXPECT_EQ(m_sheet.Tools().asmOption, "-cjl");
    EXPECT_EQ(m_sheet.Tools().linkerPath, expected.linkerPath);
}

TEST_F(OptionSheetTest, KeilNeedsAllFourToolsElseThePreviousStyleStays)
{
    const struct {
        const char* name;
        QStringList present;
        QString message;  // empty: KEIL is selected
    } rows[] = {
        {"all four", {"c51", "a51", "bl51", "oh51"}, ""},
        {"all four as .exe", {"c51.exe", "a51.exe", "bl51.exe", "oh51.exe"}, ""},
        {"no c51", {"a51", "bl51", "oh51"}, "cannot find c51.exe"},
        {"no bl51", {"c51", "a51", "oh51"}, "cannot find bl51.exe"},
        {"no oh51", {"c51", "a51", "bl51"}, "cannot find oh51.exe"},
    };
    for (const auto& r : rows) {
        // The rows share one directory: a c51 left by an earlier row would let the "no c51" row
        // succeed.
        QDir(m_tmp.path() + "/keil").removeRecursively();
        const QString dir = KeilDirectory(r.present);
        m_settings.m_CompilerStyle = kStyleNew;
        // One sheet serves all rows; Open brings it back to kStyleNew after a row that ended on
        // KEIL.
        m_sheet.Open();
        m_sheet.Tools().compilerOption = "edited";
        // Messages pile up over the rows, so each row compares with its own start: "no bl51"
        // begins at 1 and must end at 2.
        const int messagesBefore = m_ui.Messages().size();
        const bool keil = m_sheet.ChooseKeil(m_tmp.path() + "/keil");  // no trailing separator
        EXPECT_EQ(keil, r.message.isEmpty()) << r.name;
        if (r.message.isEmpty()) {
            EXPECT_EQ(m_sheet.Style(), kStyleKeil) << r.name;
            EXPECT_EQ(m_sheet.KeilDirectory(), dir) << r.name;
            // The path keeps the file name that was found: c51 in the first row, c51.exe in the
            // second.
            EXPECT_EQ(m_sheet.Tools().compilerPath, dir + r.present[0]) << r.name;
            EXPECT_EQ(m_sheet.Tools().linkerOption, "RAMSIZE(256)") << r.name;
            EXPECT_EQ(m_ui.Messages().size(), messagesBefore) << r.name;
        } else {
            EXPECT_EQ(m_sheet.Style(), kStyleNew) << r.name;
            ASSERT_EQ(m_ui.Messages().size(), messagesBefore + 1) << r.name;
            EXPECT_EQ(m_ui.Messages().back(), r.message) << r.name;
            // The previous style's defaults are written into the pages again.
            EXPECT_EQ(m_sheet.Tools().compilerOption, ProfileForStyle(kStyleNew, {}).compilerOption)
                << r.name;
        }
    }
}

TEST_F(OptionSheetTest, CancelledKeilChooserRewritesThePreviousKeilDefaults)
{
    const QString dir = KeilDirectory({"c51", "a51", "bl51", "oh51"});
    m_settings.m_CompilerStyle = kStyleKeil;
    m_settings.m_CompilerPath = dir + "c51";
    m_sheet.Open();
    m_sheet.Tools().asmPath = "edited";
    // A null directory stands for a cancelled chooser. It returns false like a missing tool does,
    // but without a message.
    EXPECT_FALSE(m_sheet.ChooseKeil(QString()));
    EXPECT_TRUE(m_ui.Messages().isEmpty());
    EXPECT_EQ(m_sheet.Style(), kStyleKeil);
    // The directory comes from the stored compiler path: <dir>c51 leads to <dir>a51.
    EXPECT_EQ(m_sheet.Tools().asmPath, dir + "a51");
}

TEST_F(OptionSheetTest, OkStoresThePagesInOptionIniAndTheOpenWorkspace)
{
    ASSERT_EQ(m_ws.NewWorkspace("demo", m_tmp.path() + "/w", false),
              CWorkspace::CreateResult::Created);
    m_sheet.Open();
    m_sheet.SetBackupType(kBackupAll);
    m_sheet.SetBackupType(7);  // ignored
    m_sheet.Tools().linkerOption = "--code-loc 0x100";
    ASSERT_TRUE(m_sheet.Ok());
    EXPECT_EQ(m_settings.m_BackupType, kBackupAll);
    EXPECT_EQ(m_settings.m_LinkerOption, "--code-loc 0x100");
    const QString ini = m_tmp.path() + "/option.ini";
    // kBackupAll is stored as 6, which also shows that the refused 7 did not replace it.
    EXPECT_EQ(CProfileFile::ReadString(ini, "Option", "BackupType"), "6");
    EXPECT_EQ(CProfileFile::ReadString(ini, "Option", "LinkerOption"), "--code-loc 0x100");
    const QString tvp = m_tmp.path() + "/w/demo.tvp";
    EXPECT_EQ(CProfileFile::ReadString(tvp, "Option", "BackupType"), "6");
    EXPECT_EQ(CProfileFile::ReadString(tvp, "Option", "LinkerOption"), "--code-loc 0x100");
}

TEST_F(OptionSheetTest, DroppingTheSheetChangesNothing)
{
    m_settings.m_AsmOption = "-cjl";
    m_sheet.Open();
    m_sheet.Tools().asmOption = "-x";
    m_sheet.ChooseNewStyle();
    EXPECT_EQ(m_settings.m_AsmOption, "-cjl");
    EXPECT_FALSE(QFile::exists(m_tmp.path() + "/option.ini"));
}

}  // namespace
