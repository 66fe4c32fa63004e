// Cancel on a document's "Save changes?" question during a workspace close keeps the workspace
// and the document as they were, however the close was asked for: Close Workspace, Open
// Workspace and the recent list.
#include "WindowFixture.h"

#include "ide/CommandIds.h"
#include "ide/gui/workspace/CWorkspaceCommands.h"

#include <functional>

namespace {

using KorvanTest::ReadAll;

class WorkspaceClose : public KorvanTest::WindowFixture {};

TEST_F(WorkspaceClose, CancelOnTheSaveQuestionKeepsTheWorkspaceAndItsDocument)
{
    window->Start({Workspace()});
    CBrisoltApp& app = window->App();
    ASSERT_TRUE(app.Workspace().IsOpen());
    const QByteArray onDisk = ReadAll(Source());
    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, "/* unsaved */");
    ASSERT_TRUE(editor->isModified());

    bool dialogShown = false;
    WorkspaceDialogHooks hooks;
    hooks.openFile = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        dialogShown = true;
        return Workspace();
    };
    window->WorkspaceCommands().SetDialogHooks(hooks);

    saveAnswer = DocumentDialogs::SaveAnswer::Cancel;
    const std::pair<const char*, int> commands[] = {
        {"Close Workspace", CommandId::CloseWorkspace},
        {"Open Workspace", CommandId::OpenWorkspace},
        {"recent workspace", CommandId::RecentWorkspace0},
    };
    for (const auto& [name, id] : commands) {
        SCOPED_TRACE(name);
        saveQuestions.clear();
        app.Commands().Execute(id);
        EXPECT_EQ(saveQuestions.size(), 1);
        EXPECT_TRUE(app.Workspace().IsOpen());
        EXPECT_EQ(app.Workspace().Main().m_directory, m_project);
        ASSERT_EQ(window->Documents().Documents().size(), 1u);
        EXPECT_EQ(window->Documents().Documents().front(), editor);
        EXPECT_TRUE(editor->isModified());
        EXPECT_FALSE(dialogShown);
        EXPECT_FALSE(app.Workspace().FileView().IsEmpty());
        // The workspace still knows the document is open.
        EXPECT_TRUE(app.Workspace().Project().OpenFiles().contains(Source()));
    }
    EXPECT_EQ(ReadAll(Source()), onDisk);

    // Discard goes on and closes.
    saveAnswer = DocumentDialogs::SaveAnswer::Discard;
    app.Commands().Execute(CommandId::CloseWorkspace);
    EXPECT_FALSE(app.Workspace().IsOpen());
    EXPECT_FALSE(window->Documents().DocumentOpen());
    EXPECT_EQ(ReadAll(Source()), onDisk);
}

}  // namespace
