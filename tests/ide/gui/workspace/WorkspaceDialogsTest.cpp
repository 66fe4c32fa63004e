// The workspace dialogs driven as the user drives them: Create Project, Add New File, Open
// Workspace, the Option sheet and the Device dialog, checked against the files they write.
#include "WorkspaceGuiFixture.h"
#include "host/ProfileFile.h"
#include "ide/CommandIds.h"
#include "ide/gui/workspace/WorkspaceDialogHooks.h"
#include "settings/CSettingsStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Looks a key up in the [Option] section of an option.ini or a .tvp file. A missing key comes back
// as "<absent>", so a check against "" passes only when the key was really written with an empty
// value.
QString Read(const QString& file, const QString& key)
{
    return CProfileFile::ReadString(file, "Option", key, "<absent>");
}

// The callback runs while the dialog is up, inside Run, so checks on the open dialog belong in it
// and checks on the written files come after Run returns. An ASSERT in the callback leaves only
// the callback, not the test.
TEST_F(WorkspaceGuiTest, CreateProjectKeepsAskingForANameThenWritesTheWorkspace)
{
    int shown = 0;
    onDialog = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), "Create Project");
        Type(&dialog, "location", m_tmp.path() + "/w");
        Click(&dialog, "makeLib");
        // The first Return comes with a location but no name. It must leave this same dialog open,
        // which is why the count of shown dialogs is still 1 at the end.
        QTest::keyClick(&dialog, Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible()) << "OK without a name keeps the dialog open";
        // value(0) gives an empty string when no message was recorded, so a missing message fails
        // the comparison instead of reading past the list.
        EXPECT_EQ(m_ui.Messages().value(0), "Insert Project Name");
        Type(&dialog, "projectName", "blinky");
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    };
    ASSERT_TRUE(Run(CommandId::NewWorkspace));
    EXPECT_EQ(shown, 1);
    const QString tvp = m_tmp.path() + "/w/blinky.tvp";
    // The raw lines are checked as well as the keys, because the order of the sections matters
    // here. Splitting at the line feed can leave a carriage return on each line, which trimmed()
    // drops.
    const QList<QByteArray> lines = KorvanTest::ReadFile(tvp).split('\n');
    // Guards the fixed indexes below: a shorter file stops the test here instead of being indexed
    // out of range.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0].trimmed(), "[target file]");
    EXPECT_EQ(lines[1].trimmed(), "1=blinky.exe");
    EXPECT_EQ(lines[3].trimmed(), "count=0");
    // "1" is the result of the click on makeLib in the dialog.
    EXPECT_EQ(Read(tvp, "ForLibrary"), "1");
    // No device was chosen in the dialog, so this is the option a new workspace gets by itself.
    EXPECT_EQ(Read(tvp, "Device"), "-G DO80Z520");
    EXPECT_TRUE(m_app.Workspace().IsOpen());
    EXPECT_EQ(Item({"blinky"})->text(0), "blinky");
    EXPECT_TRUE(m_app.Commands().IsEnabled(CommandId::AddNewFile));
}

TEST_F(WorkspaceGuiTest, CancelledCreateProjectLeavesTheOpenWorkspace)
{
    OpenSample();
    onDialog = [&](QDialog& dialog) {
        // The location starts as the directory of the open workspace, with its trailing separator.
        // The test leaves it alone, so a project created by mistake would land at demo/other.tvp,
        // the path checked below.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), m_tmp.path() + "/demo/");
        Type(&dialog, "projectName", "other");
        dialog.reject();
    };
    // Execute reports true even though the dialog was rejected. The result only says that the
    // command ran, so the effect of Cancel has to be checked on the workspace and the disk.
    ASSERT_TRUE(Run(CommandId::NewWorkspace));
    EXPECT_EQ(m_app.Workspace().Main().m_name, "demo");
    EXPECT_FALSE(QFile::exists(m_tmp.path() + "/demo/other.tvp"));
    EXPECT_NE(Item({"demo"}), nullptr);
}

TEST_F(WorkspaceGuiTest, AddNewFileCreatesItWithItsHeaderLineAndShowsIt)
{
    OpenSample();
    // Drops what opening the sample may have recorded, leaving only the documents the loop opens.
    m_opened.clear();
    // The first line follows the extension: .c and .h get "//", .asm gets ";". It holds the base
    // name without extension and a blank before the line feed, so start.asm gives "; File : start
    // ". Assembler files are grouped with the C sources.
    const struct {
        const char* name;
        QString file;
        QByteArray content;
        QString group;
    } rows[] = {
        {"C source", "util.c", "// File : util \n", "Source Files"},
        {"assembler", "start.asm", "; File : start \n", "Source Files"},
        {"header", "util.h", "// File : util \n", "Header Files"},
    };
    // The rows share one workspace, so each file is added to a project that already holds those of
    // the rows before it.
    for (const auto& r : rows) {
        onDialog = [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Add New file to Project");
            Type(&dialog, "fileName", r.file);
            QTest::keyClick(&dialog, Qt::Key_Return);
        };
        ASSERT_TRUE(Run(CommandId::AddNewFile)) << r.name;
        const QString path = m_tmp.path() + "/demo/" + r.file;
        EXPECT_EQ(KorvanTest::ReadFile(path), r.content) << r.name;
        // Takes the newest entry. With nothing opened the index is -1, for which value() returns
        // an empty string, and the check fails without a crash.
        EXPECT_EQ(m_opened.value(m_opened.size() - 1), path) << r.name;
        EXPECT_TRUE(Texts(Item({"demo", r.group})).contains(r.file)) << r.name;
        EXPECT_TRUE(m_app.Workspace().Project().ContainsSource(r.file)) << r.name;
    }
}

TEST_F(WorkspaceGuiTest, AddNewFileOnAnExistingFileAddsItUntouchedWhenTheAnswerIsNo)
{
    OpenSample();
    const QString path = m_tmp.path() + "/demo/keep.c";
    // The content differs from the header line of a new file, so overwriting it would show.
    ASSERT_TRUE(KorvanTest::WriteFile(path, "int kept;\n"));
    // One scripted No, used up by the question whether to create the file anew. No refuses only
    // the rewriting: the file still joins the project.
    m_ui.ScriptAnswers({false});
    onDialog = [&](QDialog& dialog) {
        Type(&dialog, "fileName", "keep.c");
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    ASSERT_TRUE(Run(CommandId::AddNewFile));
    EXPECT_EQ(m_ui.Questions().value(0), "Aleady Exist file.Do you create new file?");
    EXPECT_EQ(KorvanTest::ReadFile(path), "int kept;\n");
    EXPECT_TRUE(Texts(Item({"demo", "Source Files"})).contains("keep.c"));
}

TEST_F(WorkspaceGuiTest, OpenWorkspaceTakesTheChosenFileWithTheWorkspaceFilter)
{
    const QString dir = CopySample();
    QString filterSeen;
    // Stands in for the file dialog: it records the filter it is offered and returns the path the
    // user would pick. It must be installed before the command runs.
    m_dialogHooks.openFile = [&](QWidget*, const QString&, const QString&, const QString& filter,
                                 QString*) {
        filterSeen = filter;
        return dir + "demo.tvp";
    };
    m_commands.SetDialogHooks(m_dialogHooks);
    ASSERT_TRUE(Run(CommandId::OpenWorkspace));
    EXPECT_EQ(filterSeen, "TVP Files (*.TVP *.tvp);;All Files (*)");
    EXPECT_TRUE(m_app.Workspace().IsOpen());
    EXPECT_EQ(Texts(Item({"demo", "Source Files"})), QStringList{"main.c"});
    // Entry 0 is the place of the workspace just opened.
    EXPECT_EQ(m_app.Workspace().RecentList().Entry(0), dir + "demo.tvp");
}

// The input is a row of label|pattern| pairs. "TVP Files(*.TVP)|*.TVP|" loses the bracketed part
// of its label and gains a lower-case twin of its pattern, giving "TVP Files (*.TVP *.tvp)". The
// pattern *.* becomes *, which also matches names without a dot, and entries are joined with ";;".
TEST(QtFileFilterTest, PairsBecomeQtEntriesThatMatchThisHostsNames)
{
    // The rows also cover the edges: a list may end in one bar or two without yielding an empty
    // entry, several patterns split at ";" are each doubled, and a pattern already in lower case
    // is not repeated.
    const struct {
        const char* name;
        QString pairs;
        QString qt;
    } rows[] = {
        {"workspace", "TVP Files(*.TVP)|*.TVP|All Files(*.*)|*.*|",
         "TVP Files (*.TVP *.tvp);;All Files (*)"},
        {"sources", "*.C,*.ASM,*.H|*.C;*.ASM;*.H|All Files(*.*)|*.*||",
         "*.C,*.ASM,*.H (*.C *.c *.ASM *.asm *.H *.h);;All Files (*)"},
        {"tools", "EXE Files(*.EXE)|*.EXE|COM Files(*.COM)|*.COM|All Files(*.*)|*.*||",
         "EXE Files (*.EXE *.exe);;COM Files (*.COM *.com);;All Files (*)"},
        {"lower case already", "Hex(*.hex)|*.hex|", "Hex (*.hex)"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(QtFileFilter(r.pairs), r.qt) << r.name;
    }
}

// Two passes over the sheet: the first is accepted and must reach both files and a newly loaded
// store, the second is rejected and must leave them alone.
TEST_F(WorkspaceGuiTest, OptionSheetRoundTripsThroughOptionIniAndTheWorkspace)
{
    OpenSample();
    const QString tool = m_tmp.path() + "/tools/mycc";
    QString filterSeen;
    QString filterAtStart;
    m_dialogHooks.openFile = [&](QWidget*, const QString&, const QString&, const QString& filter,
                                 QString* selected) {
        filterSeen = filter;
        // The last argument works both ways: it arrives holding the filter to start on and leaves
        // holding the one picked. It has to be read before it is overwritten.
        filterAtStart = *selected;
        *selected = "COM Files (*.COM *.com)";
        return tool;
    };
    m_commands.SetDialogHooks(m_dialogHooks);
    onDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Option");
        auto* pages = dialog.findChild<QTabWidget*>("OptionPages");
        ASSERT_EQ(pages->count(), 4);
        EXPECT_EQ(pages->tabText(0), "General");
        EXPECT_FALSE(dialog.findChild<QRadioButton*>("classicStyle")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("newStyle")->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("backupNothing")->isChecked());
        Click(&dialog, "backupAll");
        // Only the current page of a tab widget is shown, so the page is switched before its
        // button is clicked. Searching below that page keeps an equally named child of another
        // page from being found.
        pages->setCurrentIndex(1);
        Click(pages->widget(1), "browse");
        pages->setCurrentIndex(3);
        Type(pages->widget(3), "options", "--code-loc 0x100");
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    ASSERT_TRUE(Run(CommandId::ProjectOption));
    EXPECT_EQ(filterSeen, "EXE Files (*.EXE *.exe);;COM Files (*.COM *.com);;All Files (*)");
    // This host's tools have no ".exe": the first choice starts on every file.
    EXPECT_EQ(filterAtStart, "All Files (*)");
    const QString ini = SystemDir() + "option.ini";
    const QString tvp = m_tmp.path() + "/demo/demo.tvp";
    // The accepted sheet is stored twice, in the system-wide option.ini and in the open workspace,
    // and both must agree. CompilerStyle stays 2 although the compiler path was changed by hand.
    for (const QString& file : {ini, tvp}) {
        EXPECT_EQ(Read(file, "BackupType"), "6") << file.toStdString();
        EXPECT_EQ(Read(file, "CompilerPath"), tool) << file.toStdString();
        EXPECT_EQ(Read(file, "LinkerOption"), "--code-loc 0x100") << file.toStdString();
        EXPECT_EQ(Read(file, "CompilerStyle"), "2") << file.toStdString();
    }

    // A fresh start reads them back, and the sheet shows them; the "..." remembers its filter.
    CSettingsStore reloaded;
    // A separate store has none of the running application's values, so what it holds afterwards
    // can only come from the file.
    reloaded.LoadAtStartup(SystemDir());
    EXPECT_EQ(reloaded.m_BackupType, kBackupAll);
    EXPECT_EQ(reloaded.m_LinkerOption, "--code-loc 0x100");
    QString filterOffered;
    m_dialogHooks.openFile = [&](QWidget*, const QString&, const QString&, const QString&,
                                 QString* selected) {
        // An empty path is what a cancelled file dialog returns; this pass only wants to see which
        // filter is offered.
        filterOffered = *selected;
        return QString();
    };
    m_commands.SetDialogHooks(m_dialogHooks);
    onDialog = [&](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("backupAll")->isChecked());
        auto* pages = dialog.findChild<QTabWidget*>("OptionPages");
        EXPECT_EQ(pages->widget(1)->findChild<QLineEdit*>("path")->text(), tool);
        EXPECT_EQ(pages->widget(3)->findChild<QLineEdit*>("options")->text(), "--code-loc 0x100");
        pages->setCurrentIndex(3);
        // An edit that must be lost: the sheet is rejected below, and the file and the settings
        // are then checked for the old linker options.
        Type(pages->widget(3), "options", "changed");
        pages->setCurrentIndex(1);
        Click(pages->widget(1), "browse");
        dialog.reject();
    };
    ASSERT_TRUE(Run(CommandId::ProjectOption));
    EXPECT_EQ(filterOffered, "COM Files (*.COM *.com)");  // the one picked last
    EXPECT_EQ(Read(ini, "LinkerOption"), "--code-loc 0x100") << "Cancel changes nothing";
    EXPECT_EQ(m_app.Settings().m_LinkerOption, "--code-loc 0x100");
}

TEST_F(WorkspaceGuiTest, OptionSheetStyleButtonsRewriteThePages)
{
    const QString keil = m_tmp.path() + "/keil/";
    // Three of the four tools the keil style needs; bl51 is held back so that the first try fails.
    // Empty files are enough, as the tools are only looked for here.
    for (const char* tool : {"c51", "a51", "oh51"}) {
        ASSERT_TRUE(KorvanTest::WriteFile(keil + tool, ""));
    }
    QString title;
    m_dialogHooks.chooseDirectory = [&](QWidget*, const QString& caption, const QString&) {
        title = caption;
        return keil;
    };
    m_commands.SetDialogHooks(m_dialogHooks);
    onDialog = [&](QDialog& dialog) {
        auto* pages = dialog.findChild<QTabWidget*>("OptionPages");
        QLineEdit* compiler = pages->widget(1)->findChild<QLineEdit*>("path");
        pages->setCurrentIndex(1);
        // A path typed by hand gives the style button something to overwrite.
        Type(pages->widget(1), "path", "/somewhere/else");
        pages->setCurrentIndex(0);
        Click(&dialog, "newStyle");
        EXPECT_EQ(compiler->text(), ProfileForStyle(kStyleNew, {}).compilerPath);

        // A directory without all the tools is refused: the message names the missing one, the
        // selection falls back to newStyle, and the pages get that style's defaults instead of a
        // half-applied mix.
        Click(&dialog, "keil");  // bl51 is missing
        EXPECT_EQ(title, "Choose Keil Binary Directory");
        EXPECT_EQ(m_ui.Messages().value(0), "cannot find bl51.exe");
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("newStyle")->isChecked());
        EXPECT_EQ(compiler->text(), ProfileForStyle(kStyleNew, {}).compilerPath)
            << "the previous style's defaults are written again";

        // With the fourth tool in place the same directory is accepted, so the earlier refusal
        // came from bl51 alone.
        ASSERT_TRUE(KorvanTest::WriteFile(keil + "bl51", ""));
        Click(&dialog, "keil");
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("keil")->isChecked());
        EXPECT_EQ(compiler->text(), keil + "c51");
        EXPECT_EQ(pages->widget(3)->findChild<QLineEdit*>("options")->text(), "RAMSIZE(256)");
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    ASSERT_TRUE(Run(CommandId::ProjectOption));
    EXPECT_EQ(m_app.Settings().m_CompilerStyle, kStyleKeil);
    EXPECT_EQ(Read(SystemDir() + "option.ini", "CompilerStyle"), "3");
    // The test never touches the assembler page, so this path shows that the style button fills
    // the other pages too and that OK saves them.
    EXPECT_EQ(Read(SystemDir() + "option.ini", "AsmPath"), keil + "a51");
}

TEST_F(WorkspaceGuiTest, DeviceDialogShowsTheFamilyAndStoresTheChosenOption)
{
    OpenSample();
    ASSERT_TRUE(KorvanTest::WriteFile(m_tmp.path() + "/demo/demo.hex", ":00000001FF\n"));
    // Set straight in the settings, so the dialog has to find the family from the option text when
    // it opens.
    m_app.Settings().m_Device = "-G DI80V590I";
    onDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Device");
        auto* families = dialog.findChild<QComboBox*>("1063");
        auto* products = dialog.findChild<QTreeWidget*>("1064");
        ASSERT_NE(families, nullptr);
        ASSERT_NE(products, nullptr);
        EXPECT_EQ(families->count(), 9);
        EXPECT_EQ(families->currentText(), "ZenVA2.0 Family - A type");
        EXPECT_EQ(products->headerItem()->text(0), "Product");
        ASSERT_EQ(products->topLevelItemCount(), 2);
        EXPECT_EQ(products->topLevelItem(0)->text(0), "HV89C591A0-PL44/TQ44");
        EXPECT_EQ(products->topLevelItem(1)->text(0), "HV81C591A0-PL44/TQ44");

        families->setFocus();
        // Home goes to index 0 and two Downs to index 2. The product list must follow each change
        // of family at once, without the dialog being accepted.
        QTest::keyClick(families, Qt::Key_Home);  // "ZenVA1.0 Family"
        QTest::keyClick(families, Qt::Key_Down);
        QTest::keyClick(families, Qt::Key_Down);
        EXPECT_EQ(families->currentText(), "ZenVA1.1 Family with Rariro52");
        ASSERT_EQ(products->topLevelItemCount(), 2);
        EXPECT_EQ(products->topLevelItem(0)->text(0), "HV87C510A0");
        dialog.accept();
    };
    ASSERT_TRUE(Run(CommandId::Device));
    // No product row was picked, so the option stored follows from the family. It must reach the
    // settings, option.ini and the workspace alike.
    EXPECT_EQ(m_app.Settings().m_Device, "-G ZENVA11EVA");
    EXPECT_EQ(Read(SystemDir() + "option.ini", "Device"), "-G ZENVA11EVA");
    EXPECT_EQ(Read(m_tmp.path() + "/demo/demo.tvp", "Device"), "-G ZENVA11EVA");
    // A small-page device programs its flash: Update flash is enabled.
    EXPECT_TRUE(m_app.Commands().IsEnabled(CommandId::UpdateFlash));
    EXPECT_TRUE(m_app.Commands().IsEnabled(CommandId::HwBreakpoint));

    onDialog = [&](QDialog& dialog) {
        auto* families = dialog.findChild<QComboBox*>("1063");
        // The second dialog opens on the family stored by the first, which checks the way back
        // from option to family.
        EXPECT_EQ(families->currentText(), "ZenVA1.1 Family with Rariro52");
        families->setCurrentIndex(1);  // "ZenVA1.1 Family", an emulated device
        dialog.accept();
    };
    ASSERT_TRUE(Run(CommandId::Device));
    EXPECT_EQ(m_app.Settings().m_Device, "-G VO80Z510");
    EXPECT_FALSE(m_app.Commands().IsEnabled(CommandId::UpdateFlash));
    EXPECT_FALSE(m_app.Commands().IsEnabled(CommandId::HwBreakpoint)) << "never for VO80Z510";
}

// An option that belongs to no family leaves the box at index -1 and the product list empty.
// Cancel keeps that option even after a family was picked, while OK with nothing picked replaces
// it with an empty one.
TEST_F(WorkspaceGuiTest, DeviceDialogWithoutAFamilyStoresAnEmptyOptionAndCancelKeepsIt)
{
    m_app.Settings().m_Device = "-G PALOMIX10";
    onDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>("1063")->currentIndex(), -1);
        EXPECT_EQ(dialog.findChild<QTreeWidget*>("1064")->topLevelItemCount(), 0);
        dialog.findChild<QComboBox*>("1063")->setCurrentIndex(5);
        dialog.reject();
    };
    ASSERT_TRUE(Run(CommandId::Device));
    EXPECT_EQ(m_app.Settings().m_Device, "-G PALOMIX10");
    onDialog = [&](QDialog& dialog) { dialog.accept(); };
    ASSERT_TRUE(Run(CommandId::Device));
    EXPECT_EQ(m_app.Settings().m_Device, "");
    // Empty and not "<absent>": the key is written with no value.
    EXPECT_EQ(Read(SystemDir() + "option.ini", "Device"), "");
}

}  // namespace
