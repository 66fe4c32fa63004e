// The editing commands of the active document: find and replace through the dialog, the repeat
// keys, undo and redo, Read Only and the context menu.
#include "EditorFixture.h"

#include "ide/CommandIds.h"
#include "ide/gui/editor/CEditorOptionDialog.h"
#include "ide/gui/editor/CSourceLexer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Drives the document area the way the frame does: command ids go in through HandleWindowCommand,
// the find dialog's fields are looked up by object name and clicked, and the outcome is read from
// the editor's text and selection and from the recorded messages. Each test begins by opening its
// own document, except the one that checks the area with none open and the one that first writes
// settings. The dialog and the editor share the active document, so a click in the dialog moves
// the selection that SelectionLine then reads.
class Editing : public EditorFixture {
protected:
    // EXPECT rather than ASSERT, because ASSERT_* returns without a value and so cannot stand in a
    // function that returns one. A failed open is therefore reported and the null pointer still
    // goes back to the caller.
    CSourceEditor* OpenText(const QByteArray& text)
    {
        CSourceEditor* editor = m_area->Open(Write(QStringLiteral("main.c"), text));
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    // Looks a child up by type and object name together, so a widget of another class under the
    // same name is not found. FindDialog() is dereferenced at once: call this after EditFind or
    // EditReplace has brought the dialog up.
    template <typename W> W* Field(const char* name)
    {
        auto* widget = m_area->FindDialog()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    int SelectionLine(CSourceEditor* editor)
    {
        int line = -1, index = 0, toLine = 0, toIndex = 0;
        editor->getSelection(&line, &index, &toLine, &toIndex);
        return line;
    }
};

TEST_F(Editing, FindNextThenRepeatAndPreviousWalkTheMatches)
{
    CSourceEditor* editor = OpenText("count = 0;\nCount++;\ncount--;\nrecount;\n");
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditFind));
    ASSERT_TRUE(m_area->FindDialog()->isVisible());
    Field<QLineEdit>("findText")->setText(QStringLiteral("count"));
    Field<QCheckBox>("matchCase")->setChecked(true);
    Field<QCheckBox>("wholeWord")->setChecked(true);
    QTest::mouseClick(Field<QPushButton>("findNext"), Qt::LeftButton);
    EXPECT_EQ(SelectionLine(editor), 0);
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditFindRepeat));
    EXPECT_EQ(SelectionLine(editor), 2);  // "Count" differs in case, "recount" is no whole word
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditFindPrevious));
    EXPECT_EQ(SelectionLine(editor), 0);

    // The case and whole-word boxes are still ticked from above; a failed search answers in the
    // dialog's own label, with the search text quoted.
    Field<QLineEdit>("findText")->setText(QStringLiteral("absent"));
    QTest::mouseClick(Field<QPushButton>("findNext"), Qt::LeftButton);
    EXPECT_EQ(Field<QLabel>("searchOutcome")->text(),
              QStringLiteral("Cannot find the string 'absent'."));
}

TEST_F(Editing, ReplaceAllIsOneUndoStepAndReplaceOneGoesOnToTheNext)
{
    // As whole words "a" occurs twice here; "aa" is left alone, which is why the count below is 2.
    CSourceEditor* editor = OpenText("a = a + aa;\n");
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditReplace));
    Field<QLineEdit>("findText")->setText(QStringLiteral("a"));
    Field<QLineEdit>("replaceText")->setText(QStringLiteral("ab"));
    Field<QCheckBox>("wholeWord")->setChecked(true);
    QTest::mouseClick(Field<QPushButton>("replaceAll"), Qt::LeftButton);
    EXPECT_EQ(editor->text(), QStringLiteral("ab = ab + aa;\n"));
    EXPECT_EQ(Field<QLabel>("searchOutcome")->text(), QStringLiteral("2 occurrence(s) replaced."));
    // A single undo must bring back both replacements, and a single redo must apply both again.
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditUndo));
    EXPECT_EQ(editor->text(), QStringLiteral("a = a + aa;\n"));
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditRedo));
    EXPECT_EQ(editor->text(), QStringLiteral("ab = ab + aa;\n"));

    Field<QLineEdit>("findText")->setText(QStringLiteral("ab"));
    Field<QLineEdit>("replaceText")->setText(QStringLiteral("c"));
    // The search runs from the caret, so it is put before the first "ab"; otherwise the first
    // click could settle on the second one.
    editor->setCursorPosition(0, 0);
    QPushButton* replace = Field<QPushButton>("replace");
    QTest::mouseClick(replace, Qt::LeftButton);  // finds the first
    QTest::mouseClick(replace, Qt::LeftButton);  // replaces it, finds the second
    EXPECT_EQ(editor->text(), QStringLiteral("c = ab + aa;\n"));
    // The remaining "ab" is already selected, so a third click would have its target ready.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("ab"));
}

TEST_F(Editing, ReadOnlyRefusesEditsUntilSwitchedOff)
{
    CSourceEditor* editor = OpenText("int a;\n");
    editor->setFocus();
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::ReadOnly));
    EXPECT_EQ(m_area->WindowCommandChecked(CommandId::ReadOnly), std::optional<bool>(true));
    // The whole list is compared, so exactly one notice may have been given by now.
    EXPECT_EQ(m_ui.Messages(), QStringList{CSourceEditor::kReadOnlyNotice});
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QTest::keyClick(editor, Qt::Key_Delete);
    // Gives Cut something to remove; with no selection an unchanged text would prove nothing about
    // it.
    editor->selectAll();
    m_area->HandleWindowCommand(CommandId::EditCut);
    EXPECT_EQ(editor->text(), QStringLiteral("int a;\n"));
    EXPECT_FALSE(editor->isModified());
    // The document says so in its title, and in the title of a second view of it.
    const auto title = [this](int k) { return m_area->subWindowList()[k]->windowTitle(); };
    // "[*]" is Qt's placeholder for the modified mark, and windowTitle() returns it unexpanded. A
    // lone view has no number; once a second view exists they become ":1" and ":2".
    EXPECT_EQ(title(0), "main.c[*] [Read Only]");
    ASSERT_NE(m_area->NewWindow(), nullptr);
    EXPECT_EQ(title(1), "main.c:2[*] [Read Only]");
    // Goes back to the first view, because the command and the checked state below apply to the
    // active document.
    m_area->activateNextSubWindow();
    ASSERT_EQ(m_area->ActiveEditor(), editor);

    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::ReadOnly));
    EXPECT_EQ(title(0), "main.c:1[*]");
    EXPECT_EQ(title(1), "main.c:2[*]");
    EXPECT_EQ(m_area->WindowCommandChecked(CommandId::ReadOnly), std::optional<bool>(false));
    EXPECT_EQ(m_ui.Messages().size(), 1);  // only turning it on says so
    // Also drops the selection left by selectAll(): with it in place, typing "x" would replace the
    // whole text instead of giving "xint a;".
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, QStringLiteral("x"));
    EXPECT_EQ(editor->text(), QStringLiteral("xint a;\n"));
}

TEST_F(Editing, ContextMenuOffersItsItemsForTheState)
{
    const QString path = Write(QStringLiteral("main.c"), "int a;\n");
    OpenWorkspace({QStringLiteral("main.c")});
    CSourceEditor* editor = m_area->Open(path);
    // The caller owns the menu that CreateContextMenu returns. It is never popped up, so no modal
    // loop runs here.
    std::unique_ptr<QMenu> menu(editor->CreateContextMenu());
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
        enabled << action->isEnabled();
    }
    EXPECT_EQ(texts, (QStringList{"Cut", "Copy", "Paste", "|", "Add to Watch", "Toggle Breakpoint",
                                  "Toggle Bookmark"}));
    // Nothing selected: no cut, copy or watch; no debug session: breakpoints may be set.
    EXPECT_EQ(enabled, (QList<bool>{false, false, true, true, false, true, true}));

    editor->setCursorPosition(0, 0);
    // Index 5 counts the separator at index 3, so this is "Toggle Breakpoint". The result has to
    // show both in the editor's marks and in the project's count.
    menu->actions()[5]->trigger();
    EXPECT_EQ(editor->BreakpointLines(), QList<int>{0});
    EXPECT_EQ(m_app->Workspace().Project().BreakpointCount(), 1);
}

TEST_F(Editing, WithoutADocumentTheCommandsAreHandledAndDoNothing)
{
    // True means the id belongs to the document area, even with nothing to act on. Build does not:
    // it is refused, and its checked state is nullopt rather than false.
    for (const int id : {CommandId::EditUndo, CommandId::FileSave, CommandId::ReadOnly,
                         CommandId::FileClose, CommandId::Bookmark}) {
        EXPECT_TRUE(m_area->HandleWindowCommand(id)) << id;
    }
    EXPECT_FALSE(m_area->HandleWindowCommand(CommandId::Build));
    EXPECT_EQ(m_area->WindowCommandChecked(CommandId::Build), std::nullopt);
    EXPECT_FALSE(m_area->DocumentOpen());
}

TEST_F(Editing, EditorOptionsWriteWhatTheEditorReadsBack)
{
    CSettingsStore& settings = m_app->Settings();
    settings.m_FONTCOLORFOR = QStringLiteral("8000");
    settings.m_FONTCOLORBACK = QStringLiteral("ff0000");
    // Hex of a negative 32-bit number: fffffff3 is -13, a character height of 13 pixels. Choosing
    // 16 must therefore store fffffff0.
    settings.m_FONTSIZE = QStringLiteral("fffffff3");
    CEditorOptionDialog dialog(settings);
    auto* height = dialog.findChild<QSpinBox*>(QStringLiteral("fontHeight"));
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->value(), 13);
    height->setValue(16);
    // The colours were not touched in the dialog, so they must come back digit for digit, "8000"
    // without leading zeros.
    dialog.Store(settings);
    EXPECT_EQ(settings.m_FONTSIZE, QStringLiteral("fffffff0"));
    EXPECT_EQ(settings.m_FONTCOLORFOR, QStringLiteral("8000"));
    EXPECT_EQ(settings.m_FONTCOLORBACK, QStringLiteral("ff0000"));

    CSourceEditor* editor = m_area->NewDocument();
    // Drawn at the height chosen (the styles take points; a pixel size would draw tiny text).
    EXPECT_GE(editor->textHeight(0), 16);
    EXPECT_EQ(editor->lexer()->paper(CSourceLexer::Default), QColor(0, 0, 0xFF));
}

}  // namespace
