// The Find In Files dialog and its command on real widgets: histories and options shown from the
// per-user profile and written back on "Find", the folder button, and Ctrl+I starting a search
// or cancelling the running one.
#include "ide/gui/find/CFindCommands.h"
#include "ide/gui/find/CFindInFilesDialog.h"

#include "TestEnvironment.h"
#include "host/ProfileFile.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "seam/CHeadlessUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the search dialog and the command that opens it through real widgets, found by object
// name. The dialog tests show the dialog without blocking, click and type, then compare the
// profile file and the resulting request. The command tests run a modal dialog, so their input is
// queued before the command is given. A search then runs on a worker thread, which the user
// interface stub can hold at its first output, and the tests wait for it through the event loop.
template <typename T> T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    // A fatal assertion cannot be used in a function that returns a value, so a missing widget is
    // reported here and null is still returned. Callers that go on to use the pointer depend on
    // the name being right.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Clicks a check box where a user would: on its box (the widget may be wider than its text).
void ClickBox(QCheckBox* box)
{
    // This leaves the helper, not the calling test, which goes on with the box unclicked.
    ASSERT_NE(box, nullptr);
    QStyleOptionButton option;
    option.initFrom(box);
    // The style decides where the box is drawn, so its rectangle is asked for with the widget's
    // current state and size. The click goes to the centre of that rectangle.
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

class FindInFilesDialogTest : public testing::Test {
protected:
    // The fallback text makes an entry that was never written differ from one that was written
    // empty.
    QString Key(const QString& key) const
    {
        return CProfileFile::ReadString(m_path, "FindInFiles", key, "<absent>");
    }

    // Must be declared before the path, whose initialiser uses it. The profile file itself does
    // not exist until a test or the dialog writes it, so a test starts with no stored choices.
    QTemporaryDir m_tmp;
    QString m_path = m_tmp.filePath("brisolt.ini");
};

TEST_F(FindInFilesDialogTest, ShowsStoredHistoriesAndOptionsWithTheProposedTextOnTop)
{
    // Written before the dialog is built, since the dialog takes its first contents from it. Two
    // of the four options are left out on purpose of the checks at the end.
    ASSERT_TRUE(KorvanTest::WriteFile(m_path, "[FindInFiles]\r\nFind0=count\r\nFind1=main\r\n"
                                              "Types0=*.c;*.h\r\nTypes1=*.*\r\nFolder0=/src/\r\n"
                                              "MatchCase=0\r\nNextPane=0\r\n"));
    CFindInFilesDialog dialog(CFindInFilesProfile(m_path), "main");
    EXPECT_EQ(dialog.windowTitle(), "Find In Files");
    auto* findWhat = Child<QComboBox>(&dialog, "findWhat");
    ASSERT_TRUE(findWhat);
    EXPECT_EQ(findWhat->currentText(), "main");
    // The proposed "main" is already in the stored history, so it moves to the top instead of
    // being added again: count, main becomes main, count, and the list stays at two entries.
    ASSERT_EQ(findWhat->count(), 2);
    EXPECT_EQ(findWhat->itemText(0), "main");
    EXPECT_EQ(findWhat->itemText(1), "count");
    EXPECT_EQ(Child<QComboBox>(&dialog, "fileTypes")->currentText(), "*.c;*.h");
    EXPECT_EQ(Child<QComboBox>(&dialog, "fileTypes")->count(), 2);
    EXPECT_EQ(Child<QComboBox>(&dialog, "inFolder")->currentText(), "/src/");
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "matchCase")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "nextPane")->isChecked());
    // The file has no entry for these two options, so they show their default, which is on.
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "wholeWord")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "subFolders")->isChecked());
}

TEST_F(FindInFilesDialogTest, FindWritesWhatTheUserChoseAndDescribesTheSearch)
{
    CFindInFilesDialog dialog{CFindInFilesProfile(m_path), QString()};
    // Showing instead of executing returns at once, so the test can click and type in line and
    // read the result afterwards.
    dialog.show();
    auto* findWhat = Child<QComboBox>(&dialog, "findWhat");
    ASSERT_TRUE(findWhat);
    auto* find = Child<QPushButton>(&dialog, "findButton");
    // There is neither a proposed text nor a stored history here, so the search field starts empty
    // and the button stays disabled until something is typed.
    EXPECT_FALSE(find->isEnabled()) << "nothing to look for";
    QTest::keyClicks(findWhat->lineEdit(), "count");
    EXPECT_TRUE(find->isEnabled());
    auto* folder = Child<QComboBox>(&dialog, "inFolder");
    QTest::keyClicks(folder->lineEdit(), "/src/");
    // Options start checked when the profile has no entry, so one click turns them off. These two
    // end as 0 while the two left alone are written as 1.
    ClickBox(Child<QCheckBox>(&dialog, "matchCase"));
    ClickBox(Child<QCheckBox>(&dialog, "subFolders"));
    QTest::mouseClick(find, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Key("Find0"), "count");
    // The file types were never touched, so this is the dialog's default pattern, written out like
    // a typed one.
    EXPECT_EQ(Key("Types0"), "*.*");
    EXPECT_EQ(Key("Folder0"), "/src/");
    EXPECT_EQ(Key("MatchCase"), "0");
    EXPECT_EQ(Key("SubFolders"), "0");
    EXPECT_EQ(Key("Wholewordonly"), "1");
    EXPECT_EQ(Key("NextPane"), "1");
    const CFindInFiles::Request request = dialog.Request();
    EXPECT_EQ(request.text, "count");
    EXPECT_EQ(request.patterns, "*.*");
    EXPECT_EQ(request.folder, "/src/");
    // With case matching and subfolders switched off, whole word is the one flag left. The choice
    // of pane travels in its own field and not in the flags.
    EXPECT_EQ(request.flags, CFindInFiles::WholeWord);
    EXPECT_TRUE(request.nextPane);

    // The next time the dialog opens on what was written.
    CFindInFilesDialog again{CFindInFilesProfile(m_path), QString()};
    EXPECT_EQ(Child<QComboBox>(&again, "findWhat")->currentText(), "count");
    EXPECT_FALSE(Child<QCheckBox>(&again, "matchCase")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&again, "subFolders")->isChecked());
}

TEST_F(FindInFilesDialogTest, CancelWritesNothing)
{
    CFindInFilesDialog dialog(CFindInFilesProfile(m_path), "count");
    dialog.show();
    // Changes an option first, so that there is something that would be written if cancelling
    // saved it.
    ClickBox(Child<QCheckBox>(&dialog, "matchCase"));
    QTest::mouseClick(Child<QPushButton>(&dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The stronger check: the file was absent at the start and must not even be created.
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(FindInFilesDialogTest, FolderButtonPutsTheChosenFolderWithItsSeparator)
{
    CFindInFilesDialog dialog(CFindInFilesProfile(m_path), "count");
    QString startedAt;
    // Replaces the system's folder dialog, which would block the test. The stub records the folder
    // it is started at and returns a path without a closing separator, as a chooser does.
    dialog.SetFolderChooser([&](QWidget*, const QString& start) {
        startedAt = start;
        return QStringLiteral("/home/user/project");
    });
    auto* folder = Child<QComboBox>(&dialog, "inFolder");
    folder->setEditText("/old/");
    dialog.show();
    QTest::mouseClick(Child<QToolButton>(&dialog, "browseFolder"), Qt::LeftButton);
    EXPECT_EQ(startedAt, "/old/");
    // The separator is added by the dialog: "/home/user/project" comes back as
    // "/home/user/project/".
    EXPECT_EQ(folder->currentText(), "/home/user/project/");
    // A cancelled chooser leaves the field.
    dialog.SetFolderChooser([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(Child<QToolButton>(&dialog, "browseFolder"), Qt::LeftButton);
    EXPECT_EQ(folder->currentText(), "/home/user/project/");
}

TEST_F(FindInFilesDialogTest, NoTextIsCutOff)
{
    ASSERT_TRUE(KorvanTest::WriteFile(m_path, "[FindInFiles]\r\nFolder0=/home/user/projects/"
                                              "blinky/src/\r\nTypes0=*.c;*.h;*.asm\r\n"));
    CFindInFilesDialog dialog(CFindInFilesProfile(m_path), "P1_Toggle");
    dialog.show();
    // Widths are final once the window has been laid out and exposed; before that the comparisons
    // below would measure provisional sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // A widget narrower than its size hint would have to clip its text. The text is added to
        // the message to tell which one failed.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    auto* folder = Child<QComboBox>(&dialog, "inFolder");
    // The stored folder is a long path, and the edit field must be at least as wide as that text
    // drawn in the combo box's font.
    EXPECT_GE(folder->lineEdit()->width(),
              folder->fontMetrics().horizontalAdvance(folder->currentText()));
    // KORVAN_SCREENSHOT_DIR=<dir> keeps a picture of the dialog (scripts/screenshots.sh).
    const QString dir = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
    // Without the variable the test leaves no picture behind and consists of the width checks
    // alone.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(dialog.grab().save(dir + "/find_in_files_dialog.png"));
    }
}

// A user interface whose first Find in Files text holds the worker until released, so a search
// is surely still running when the command comes again.
class HoldingUi : public CHeadlessUi {
public:
    // Starts with no permits, so an acquire blocks until a test releases one. A permit released
    // beforehand lets the worker pass without stopping.
    QSemaphore release;

protected:
    // Runs in the thread that appends the text, which for search output is the worker. Blocking
    // here therefore stops the search and leaves the test's thread free.
    void OnAppended(int tab, const QString& text) override
    {
        // The base class gets the text before the worker is stopped, so the hold does not keep the
        // first line from it.
        CHeadlessUi::OnAppended(tab, text);
        if (tab >= TabFind1 && !m_held) {
            // Later texts pass straight through. Otherwise the second one would ask for another
            // permit, and the single release a test gives would not be enough.
            m_held = true;
            release.acquire();
        }
    }

private:
    bool m_held = false;
};

class FindCommandsTest : public testing::Test {
protected:
    // Points the system path into the temporary directory and creates a source tree with one file
    // and one match, which fixes the counts the tests expect.
    FindCommandsTest()
    {
        m_ui.SetOutputSink([](const QString&) {});
        m_app.Settings().m_SystemPath = m_tmp.path() + "/";
        KorvanTest::WriteFile(m_tmp.filePath("src/main.c"), "int count;\n");
    }
    // Runs the command; `inDialog` acts on the modal dialog once it is up.
    void RunCommand(const std::function<void(QWidget*)>& inDialog)
    {
        // Has to be queued before the command, because the command does not return while its modal
        // dialog is open. The timer fires inside the dialog's own event loop. The callback must
        // close the dialog, or the command below never comes back.
        QTimer::singleShot(0, [inDialog] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            inDialog(dialog);
        });
        EXPECT_TRUE(m_commands.HandleWindowCommand(CommandId::FindInFiles));
    }
    // Sets the two fields the tests depend on and presses the button that closes the dialog and
    // starts the search. The folder is given without a closing separator.
    void FillAndFind(QWidget* dialog, const QString& text)
    {
        auto* findWhat = Child<QComboBox>(dialog, "findWhat");
        findWhat->setEditText(text);
        Child<QComboBox>(dialog, "inFolder")->setEditText(m_tmp.filePath("src"));
        QTest::mouseClick(Child<QPushButton>(dialog, "findButton"), Qt::LeftButton);
    }

    // Declaration order matters: the application refers to the user interface, and the commands
    // refer to the application and the window. Members are destroyed in reverse, so whatever is
    // referred to outlives its users.
    QTemporaryDir m_tmp;
    HoldingUi m_ui;
    CBrisoltApp m_app{m_ui};
    QWidget m_window;
    CFindCommands m_commands{m_app, &m_window};
};

TEST_F(FindCommandsTest, SecondCommandCancelsTheRunningSearch)
{
    // An id that belongs to someone else must be declined, with false for handling it and no value
    // for its check mark, as opposed to a value of false.
    EXPECT_FALSE(m_commands.HandleWindowCommand(CommandId::FindInFiles + 1));
    EXPECT_EQ(m_commands.WindowCommandChecked(CommandId::FindInFiles + 1), std::nullopt);
    RunCommand([&](QWidget* dialog) { FillAndFind(dialog, "count"); });
    // Certain and not a matter of timing, since the worker cannot get past its first text without
    // a permit.
    EXPECT_TRUE(m_commands.FindRunning());
    EXPECT_EQ(m_commands.WindowCommandChecked(CommandId::FindInFiles), true);

    // The held worker is let go by the event loop that Cancel keeps running.
    QTimer::singleShot(0, [this] { m_ui.release.release(); });
    // No dialog opens this time: with a search running, the same command cancels it and returns
    // after the worker has ended, so the state can be checked directly.
    EXPECT_TRUE(m_commands.HandleWindowCommand(CommandId::FindInFiles));
    EXPECT_FALSE(m_commands.FindRunning());
    EXPECT_EQ(m_commands.WindowCommandChecked(CommandId::FindInFiles), false);
    // The find panes are consecutive tabs, so the current pane's number is added to the first one.
    // The missing match line shows that the search stopped after its heading.
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind1 + m_ui.CurrentFindTab()),
              "Searching for 'count'...\nCanceled\n");
    // The dialog's choices also went to option.ini.
    EXPECT_EQ(m_app.Settings().m_DirInit, m_tmp.filePath("src"));
}

TEST_F(FindCommandsTest, SearchRunsToItsEndInTheNextPane)
{
    m_ui.release.release();  // nothing held
    // Taken before the search because the dialog's default is to use the next pane. There are
    // three panes and the number wraps, so 2 is followed by 0.
    const int tabBefore = m_ui.CurrentFindTab();
    RunCommand([&](QWidget* dialog) { FillAndFind(dialog, "count"); });
    // The worker finishes on its own time, so its end is awaited before the output is read.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return !m_commands.FindRunning(); }));
    EXPECT_EQ(m_ui.CurrentFindTab(), (tabBefore + 1) % 3);
    // The match line holds the full path, the line number counted from 1 and the text of the line,
    // followed by the total.
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind1 + m_ui.CurrentFindTab()),
              "Searching for 'count'...\n" + m_tmp.filePath("src/main.c") +
                  "(1):int count;\n1 occurrence(s) have been found.\n");
    // Cancelling the dialog starts nothing.
    RunCommand([](QWidget* dialog) {
        QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_FALSE(m_commands.FindRunning());
}

TEST_F(FindCommandsTest, ProposesTheSelectedTextOfAFocusedPane)
{
    QPlainTextEdit pane;
    pane.setPlainText("x = P1_Toggle(3);\nnext line");
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    pane.setFocus();
    // This is a copy of the pane's cursor, so the selection takes effect when it is set back.
    // Positions 4 to 13 enclose the nine characters of "P1_Toggle" in "x = P1_Toggle(3);".
    QTextCursor cursor = pane.textCursor();
    cursor.setPosition(4);
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
    // Focus arrives through events, and the text to propose is taken from the widget that has it.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return QApplication::focusWidget() == &pane; }));
    EXPECT_EQ(CFindCommands::FocusedText(), "P1_Toggle");
    // Can be filled by reference from the queued callback, since the command returns after the
    // callback has closed the dialog.
    QString proposed;
    RunCommand([&](QWidget* dialog) {
        proposed = Child<QComboBox>(dialog, "findWhat")->currentText();
        QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(proposed, "P1_Toggle");
}

}  // namespace
