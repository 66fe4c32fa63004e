// Closing documents asks before an edit is dropped; a file changed by another program is
// offered for reload on the periodic check, and declining stops the questions for that document.
#include "EditorFixture.h"

#include "ide/CommandIds.h"

namespace {

using Answer = DocumentDialogs::SaveAnswer;

// One row per answer. The name also labels the test, and fileAfter holds the exact bytes expected
// on disk once the command has returned.
struct CloseCase {
    const char* name;
    Answer answer;
    bool closed;
    QByteArray fileAfter;
};

// GoogleTest finds this overload through the argument's namespace and prints the row by its name
// instead of dumping the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseModified : public EditorFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseModified, AsksAndDoesWhatTheAnswerSays)
{
    const CloseCase& c = GetParam();
    const QString path = Write(QStringLiteral("main.c"), "int a;\n");
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    // The edit exists only in the editor: the buffer reads "edited int a;\n" while the file still
    // holds "int a;\n". That difference lets the file contents tell Save from Discard and Cancel.
    editor->insertAt(QStringLiteral("edited "), 0, 0);
    // The answer has to be queued before the command runs, because the question is answered inside
    // HandleWindowCommand. With an empty queue the fixture answers Cancel.
    m_saveAnswers = {c.answer};
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileClose));
    // Comparing the whole list checks two things at once: the question names the full path, and it
    // is asked exactly once.
    ASSERT_EQ(m_saveQuestions, QStringList{path});
    EXPECT_EQ(m_area->DocumentOpen(), !c.closed);
    EXPECT_EQ(Read(path), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseModified,
                         ::testing::Values(CloseCase{"Save", Answer::Save, true, "edited int a;\n"},
                                           CloseCase{"Discard", Answer::Discard, true, "int a;\n"},
                                           CloseCase{"Cancel", Answer::Cancel, false, "int a;\n"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             // Test names may hold only letters, digits and underscores, so a
                             // row's name must be a plain word.
                             return info.param.name;
                         });

using DocumentClose = EditorFixture;

TEST_F(DocumentClose, CloseTakesTheFirstOpenedAndTheWorkspaceForgetsIt)
{
    OpenWorkspace({});
    const QString first = Write(QStringLiteral("a.c"), "a\n");
    const QString second = Write(QStringLiteral("b.c"), "b\n");
    m_area->OpenDocument(first);
    m_area->OpenDocument(second);
    // Opening b.c makes it the active document, yet FileClose below removes a.c: the command goes
    // by the order of opening, not by which document is active.
    ASSERT_EQ(m_area->ActiveDocument(), second);
    ASSERT_EQ(m_app->Workspace().Project().OpenFiles(), (QStringList{first, second}));

    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileClose));
    ASSERT_EQ(m_area->Documents().size(), 1u);
    EXPECT_EQ(m_area->Documents().front()->Path(), second);
    // Closing a single document takes its entry out of the project's list, unlike
    // CloseAllDocuments, which leaves the list alone.
    EXPECT_EQ(m_app->Workspace().Project().OpenFiles(), QStringList{second});
    EXPECT_TRUE(m_saveQuestions.isEmpty());  // unmodified: no question
}

TEST_F(DocumentClose, CancelWhileClosingAllKeepsEveryDocumentAndTheOpenFileList)
{
    OpenWorkspace({});
    const QString first = Write(QStringLiteral("a.c"), "a\n");
    const QString second = Write(QStringLiteral("b.c"), "b\n");
    m_area->Open(first)->insertAt(QStringLiteral("x"), 0, 0);
    m_area->Open(second)->insertAt(QStringLiteral("y"), 0, 0);

    // The answers are used in opening order: Discard for a.c, then Cancel for b.c. The Cancel
    // stops the whole operation, so a.c must still be open and modified although its own answer
    // was Discard. Dropping each document as soon as it is answered would break this.
    m_saveAnswers = {Answer::Discard, Answer::Cancel};
    EXPECT_FALSE(m_area->CloseAllDocuments());
    EXPECT_EQ(m_area->Documents().size(), 2u);
    EXPECT_TRUE(m_area->Documents()[0]->isModified());

    // Closing everything (the workspace closing) keeps the list, to reopen the files next time.
    m_saveAnswers = {Answer::Save, Answer::Discard};
    // The questions start again from a.c, so both documents need a new answer. Save writes "xa\n"
    // to a.c, and Discard leaves b.c at "b\n".
    EXPECT_TRUE(m_area->CloseAllDocuments());
    EXPECT_FALSE(m_area->DocumentOpen());
    EXPECT_EQ(Read(first), QByteArray("xa\n"));
    EXPECT_EQ(Read(second), QByteArray("b\n"));
    EXPECT_EQ(m_app->Workspace().Project().OpenFiles(), (QStringList{first, second}));
}

using OutsideChange = EditorFixture;

TEST_F(OutsideChange, FrameTimerThreeAsksAndYesReloadsUndoably)
{
    const QString path = Write(QStringLiteral("main.c"), "old\n");
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(m_ui.TimerArmed(IUserInterface::TimerFileCheck));
    // The unsaved edit gives the reload something to replace; the undo further down has to bring
    // it back.
    editor->insertAt(QStringLiteral("mine "), 0, 0);

    Write(QStringLiteral("main.c"), "new\r\n");
    // Two writes in quick succession can end up with the same modification time, so the time is
    // moved 5 seconds ahead to make the change certain to be noticed.
    TouchLater(path);
    m_ui.ScriptAnswers({true});
    // A delay of 0 makes the check due at once. Going through the timer rather than calling
    // CheckOutsideChanges covers the path from the timer to the question.
    m_ui.ArmTimer(IUserInterface::TimerFileCheck, 0);
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return !m_ui.Questions().isEmpty(); }));
    EXPECT_EQ(m_ui.Questions(), QStringList{CDocumentArea::kAskReload.arg(path)});
    EXPECT_EQ(editor->text(), QStringLiteral("new\r\n"));
    EXPECT_FALSE(editor->isModified());
    // The check armed the timer again; the edit the reload replaced is one undo away.
    EXPECT_TRUE(m_ui.TimerArmed(IUserInterface::TimerFileCheck));
    // The reload is a single undo step, so one undo goes from "new\r\n" to "mine old\n", with the
    // earlier edit still in it.
    editor->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("mine old\n"));

    m_area->CheckOutsideChanges();
    EXPECT_EQ(m_ui.Questions().size(), 1);  // the reload took the new file time
}

TEST_F(OutsideChange, NoIsRememberedForThatDocumentOnly)
{
    const QString declined = Write(QStringLiteral("a.c"), "a\n");
    const QString other = Write(QStringLiteral("b.c"), "b\n");
    CSourceEditor* editor = m_area->Open(declined);
    m_area->Open(other);
    Write(QStringLiteral("a.c"), "changed\n");
    TouchLater(declined);
    m_ui.ScriptAnswers({false});
    m_area->CheckOutsideChanges();
    EXPECT_EQ(editor->text(), QStringLiteral("a\n"));

    // Both files get a time 20 seconds ahead, later than the 5 seconds at which a.c was declined.
    // A refusal remembered only for that one file time would therefore ask about a.c again.
    TouchLater(declined, 20);
    TouchLater(other, 20);
    // One scripted answer is enough, as only b.c may ask now. The question list keeps growing over
    // both checks, so it ends with one entry for each file.
    m_ui.ScriptAnswers({false});
    m_area->CheckOutsideChanges();
    EXPECT_EQ(m_ui.Questions(), (QStringList{CDocumentArea::kAskReload.arg(declined),
                                             CDocumentArea::kAskReload.arg(other)}));
}

}  // namespace
