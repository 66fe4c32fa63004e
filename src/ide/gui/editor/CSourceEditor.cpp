/*
 * Shows and edits one source text in a Scintilla widget and keeps its margin marks in line with
 * the workspace's lists and the debugger. Text enters through SetDocument or ReplaceDocument and
 * leaves through DocumentText, as UTF-8 bytes in both directions. Scintilla counts lines from 0
 * while the workspace lists count from 1, so the methods convert where the two meet. Path and text
 * have to be in place before MarkFromWorkspace; later changes to the breakpoint list come in
 * through SyncBreakpointMarks, which compares the list with m_listedBreakpoints. Caret moves,
 * focus and mouse entry all lead to ShowCaretPosition, which writes the application's line pane.
 */
#include "ide/gui/editor/CSourceEditor.h"

#include "host/NumberText.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/editor/CSourceLexer.h"
#include "ide/gui/editor/EditorFontSetting.h"
#include "seam/IUserInterface.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPalette>
#include <QShortcut>

#include <algorithm>
#include <cstdlib>

namespace {

// Scintilla numbers margins from the left, so the symbols stand to the left of the line numbers.
constexpr int kSymbolMargin = 0;
constexpr int kNumberMargin = 1;

// A settings colour: hexadecimal 0x00BBGGRR text, `otherwise` when empty.
QColor SettingsColour(const QString& text, const QColor& otherwise)
{
    if (text.trimmed().isEmpty()) {
        return otherwise;
    }
    const std::uint32_t value = NumberText::ParseHex(text);
    // The lowest byte is red: 0xC08040 gives red 0x40, green 0x80 and blue 0xC0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

CSourceEditor::CSourceEditor(CBrisoltApp& app, QWidget* parent)
    : QsciScintilla(parent),
      m_app(app),
      m_lexer(new CSourceLexer(this))
{
    // SetDocument, ReplaceDocument and DocumentText exchange UTF-8 bytes with Scintilla, so its
    // buffer must be in UTF-8 mode.
    setUtf8(true);
    setLexer(m_lexer);
    setAutoIndent(true);
    setTabWidth(4);
    setWrapMode(WrapNone);
    setSelectionBackgroundColor(Qt::black);
    setSelectionForegroundColor(Qt::white);
    setCaretLineVisible(false);
    // The horizontal scroll bar follows the longest line shown.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    // Tracking widens the scroll width but does not shrink it, which is why the width starts at
    // one pixel.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    SetupMargins();
    SetupShortcuts();
    ApplySettings();
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { ShowCaretPosition(); });
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                // The line arrives counted from 0, as ToggleBreakpointAt takes it.
                if (margin == kSymbolMargin) {
                    ToggleBreakpointAt(line);
                }
            });
}

CSourceEditor::~CSourceEditor() = default;

void CSourceEditor::SetupMargins()
{
    setMarginType(kSymbolMargin, SymbolMargin);
    setMarginWidth(kSymbolMargin, 18);
    setMarginSensitivity(kSymbolMargin, true);
    // MarkExecuteBackground is left out here and the number margin's mask is 0, so Scintilla draws
    // it as the background of the text line instead of as a margin symbol. A new marker needs its
    // bit here to show in the margin.
    setMarginMarkerMask(kSymbolMargin, (1 << MarkBreakpoint) | (1 << MarkBookmark) |
                                           (1 << MarkExecute) | (1 << MarkBuildError) |
                                           (1 << MarkBuildWarning));
    setMarginType(kNumberMargin, NumberMargin);
    FitNumberMargin();
    connect(this, &QsciScintilla::linesChanged, this, &CSourceEditor::FitNumberMargin);
    setMarginMarkerMask(kNumberMargin, 0);
    // The selection margin takes the system's scroll-bar colour.
    setMarginsBackgroundColor(QApplication::palette().color(QPalette::Button));
    setMarginsForegroundColor(QApplication::palette().color(QPalette::ButtonText));

    markerDefine(Circle, MarkBreakpoint);
    setMarkerBackgroundColor(QColor(0xC0, 0x10, 0x10), MarkBreakpoint);
    setMarkerForegroundColor(QColor(0x60, 0x00, 0x00), MarkBreakpoint);
    markerDefine(QsciScintilla::Bookmark, MarkBookmark);
    setMarkerBackgroundColor(QColor(0x20, 0xA0, 0xE0), MarkBookmark);
    setMarkerForegroundColor(QColor(0x10, 0x40, 0x80), MarkBookmark);
    markerDefine(RightArrow, MarkExecute);
    setMarkerBackgroundColor(QColor(0xFF, 0xD8, 0x00), MarkExecute);
    setMarkerForegroundColor(QColor(0x60, 0x50, 0x00), MarkExecute);
    markerDefine(Background, MarkExecuteBackground);
    setMarkerBackgroundColor(QColor(0xFF, 0xF4, 0xB0), MarkExecuteBackground);
    // The last build's diagnostics: a red or an amber mark beside the line.
    markerDefine(SmallRectangle, MarkBuildError);
    setMarkerBackgroundColor(QColor(0xE0, 0x20, 0x20), MarkBuildError);
    setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), MarkBuildError);
    markerDefine(SmallRectangle, MarkBuildWarning);
    setMarkerBackgroundColor(QColor(0xF0, 0xA0, 0x00), MarkBuildWarning);
    setMarkerForegroundColor(QColor(0x80, 0x50, 0x00), MarkBuildWarning);
}

// The width is that of a string of zeros, one more than the digits of the line count: up to 99
// lines give "000", 1000 lines give "00000". It is measured in the margin's font, so it has to be
// redone after a font change as well as when the line count changes.
void CSourceEditor::FitNumberMargin()
{
    // Wide enough for the last line's number in the margin's font, and no wider.
    setMarginWidth(kNumberMargin,
                   QString(QString::number(std::max(lines(), 99)).size() + 1, QLatin1Char('0')));
}

void CSourceEditor::SetupShortcuts()
{
    const auto add = [this](const QKeySequence& keys, void (CSourceEditor::*slot)()) {
        auto* shortcut = new QShortcut(keys, this);
        // Limits the keys to the editor that has the focus. With a window-wide context, several
        // open editors would claim the same key, and Qt does not emit activated for an ambiguous
        // shortcut.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_F2), &CSourceEditor::ToggleBookmark);
    add(QKeySequence(Qt::Key_F2), &CSourceEditor::NextBookmark);
    add(QKeySequence(Qt::SHIFT | Qt::Key_F2), &CSourceEditor::PreviousBookmark);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), &CSourceEditor::ClearAllBookmarks);
}

void CSourceEditor::ApplySettings()
{
    const CSettingsStore& settings = m_app.Settings();
    const QColor text = SettingsColour(settings.m_FONTCOLORFOR, Qt::black);
    const QColor background = SettingsColour(settings.m_FONTCOLORBACK, Qt::white);
    const QFont font =
        EditorFontSetting::Font(settings.m_FONTFACENAME, settings.m_FONTSIZE, logicalDpiY());
    m_lexer->setDefaultFont(font);
    // Style -1 stands for all styles of the lexer.
    m_lexer->setFont(font, -1);
    m_lexer->SetTextColours(text, background);
    // The caret follows the text colour, so it stays visible on a dark background.
    setCaretForegroundColor(text);
    setMarginsFont(font);
    FitNumberMargin();
    // The lexer's properties reach Scintilla when it is set.
    setLexer(m_lexer);
    // The selection stays white on black whatever colours the settings choose.
    setSelectionBackgroundColor(Qt::black);
    setSelectionForegroundColor(Qt::white);
}

// ---- the document ----

void CSourceEditor::SetDocument(const SourceText& source)
{
    m_format = source;
    const bool readOnly = isReadOnly();
    // Scintilla ignores text changes while read-only, even those made by the program, so the state
    // is lifted for the load and put back afterwards.
    setReadOnly(false);
    // By length, not as a C string: a NUL byte in the file must not cut the text short.
    const QByteArray bytes = source.text.toUtf8();
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    setReadOnly(readOnly);
    // This sets the line end for newly typed lines and converts nothing in the text. Any value
    // other than Lf or Cr selects the Windows form.
    setEolMode(source.lineEnd == SourceText::LineEnd::Lf   ? EolUnix
               : source.lineEnd == SourceText::LineEnd::Cr ? EolMac
                                                           : EolWindows);
    // Must follow the insertion; otherwise Undo could take the loaded text away again.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
}

// Unlike SetDocument, this keeps the undo history. The new text becomes the unmodified state, so
// undoing the replacement makes the document modified again.
void CSourceEditor::ReplaceDocument(const SourceText& source)
{
    m_format = source;
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    const QByteArray bytes = source.text.toUtf8();
    // Groups the removal of the old text and the insertion of the new into one undo step.
    beginUndoAction();
    SendScintilla(SCI_TARGETWHOLEDOCUMENT);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    endUndoAction();
    setReadOnly(readOnly);
    setCursorPosition(0, 0);
    setModified(false);
}

QString CSourceEditor::DocumentText() const
{
    auto* self = const_cast<CSourceEditor*>(this);
    // The length is in bytes, as fromUtf8 expects: "é" counts as 2.
    const long length = self->SendScintilla(SCI_GETLENGTH);
    const auto* data = reinterpret_cast<const char*>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    return data ? QString::fromUtf8(data, length) : QString();
}

// ---- marks ----

void CSourceEditor::MarkBuildDiagnostics(const QList<int>& errorLines,
                                         const QList<int>& warningLines)
{
    // Clearing both kinds first makes each call a full replacement; two empty lists simply remove
    // the marks.
    markerDeleteAll(MarkBuildError);
    markerDeleteAll(MarkBuildWarning);
    for (int line : warningLines) {
        markerAdd(line, MarkBuildWarning);
    }
    for (int line : errorLines) {
        markerAdd(line, MarkBuildError);
    }
}

// Returns ascending lines counted from 0. The search takes a bit mask, not a marker number: marker
// 4 becomes 0x10. Resuming at line + 1 lists a line once even if it carries the marker twice, and
// a negative result ends the loop.
QList<int> CSourceEditor::MarkedLines(int marker) const
{
    QList<int> lines;
    auto* self = const_cast<CSourceEditor*>(this);
    int line = self->markerFindNext(0, 1u << marker);
    while (line >= 0) {
        lines.append(line);
        line = self->markerFindNext(line + 1, 1u << marker);
    }
    return lines;
}

// The project's entries are numbered from 1 to the count. Results of 0 or less are skipped, and
// repeated lines collapse in the set. The result is empty for a document without a path or when no
// workspace is open.
QSet<int> CSourceEditor::ListedBreakpointLines() const
{
    QSet<int> lines;
    if (m_path.isEmpty() || !m_app.Workspace().IsOpen()) {
        return lines;
    }
    const CProjectFile& project = m_app.Workspace().Project();
    const int count = project.BreakpointCount();
    for (int i = 1; i <= count; ++i) {
        const int line = project.BreakpointLineFor(m_path, i);
        if (line > 0) {
            lines.insert(line);
        }
    }
    return lines;
}

void CSourceEditor::MarkFromWorkspace()
{
    // Forgetting the remembered list along with the marks makes SyncBreakpointMarks treat each
    // listed line as new, so they are drawn even if the text is already modified.
    m_listedBreakpoints.clear();
    markerDeleteAll(MarkBreakpoint);
    markerDeleteAll(MarkBookmark);
    SyncBreakpointMarks();
    if (m_path.isEmpty() || !m_app.Workspace().IsOpen()) {
        return;
    }
    const CProjectFile& project = m_app.Workspace().Project();
    const int count = project.BookmarkCount();
    for (int i = 1; i <= count; ++i) {
        const int line = project.BookmarkLineFor(m_path, i);
        if (line > 0 && line <= lines()) {
            markerAdd(line - 1, MarkBookmark);
        }
    }
}

// Brings the breakpoint marks in line with the workspace's list, either by redrawing them or by
// applying just the difference from the last agreed list. The difference matters in edited text:
// if the list holds 10 and two lines inserted above moved its mark to 12, a redraw would put the
// mark back on 10. When 20 is then added, only 20 is marked and the mark on 12 stays.
void CSourceEditor::SyncBreakpointMarks()
{
    const QSet<int> listed = ListedBreakpointLines();
    const auto mark = [this](int line, bool on) {
        if (line < 1 || line > lines()) {
            return;  // an entry beyond the end of the file sets no mark
        }
        // Scintilla stacks repeated markers on a line and markerDelete takes off one at a time, so
        // a mark is added only where there is none.
        const bool marked = (markersAtLine(line - 1) & (1u << MarkBreakpoint)) != 0;
        if (on && !marked) {
            markerAdd(line - 1, MarkBreakpoint);
        } else if (!on && marked) {
            markerDelete(line - 1, MarkBreakpoint);
        }
    };
    // An empty list also takes this branch in modified text: after Clear All, marks that have
    // moved must go too, and removing by the old list's lines would miss them.
    if (!isModified() || listed.isEmpty()) {
        // The list's lines are this text's lines: draw the list.
        markerDeleteAll(MarkBreakpoint);
        for (const int line : listed) {
            mark(line, true);
        }
    } else {
        // The marks have moved with the edits since the last save; the list changed by the
        // lines toggled at the caret, which are this text's lines.
        for (const int line : listed - m_listedBreakpoints) {
            mark(line, true);
        }
        for (const int line : m_listedBreakpoints - listed) {
            mark(line, false);
        }
    }
    // The baseline for the next difference; without it, later changes in modified text would be
    // worked out against an outdated list.
    m_listedBreakpoints = listed;
}

void CSourceEditor::ToggleBreakpointAt(int line)
{
    if (m_path.isEmpty() || !m_app.Workspace().IsOpen()) {
        return;
    }
    // Read before the debugger is called, because the toggle and the sync below may already change
    // the mark.
    const bool marked = (markersAtLine(line) & (1u << MarkBreakpoint)) != 0;
    const auto result = m_app.Debugger().ToggleBreakpoint(m_path, line);
    // The debugger tells every view through its hook; a view without the frame's wiring
    // follows the list itself.
    SyncBreakpointMarks();
    // Say the list holds 10 and edits moved its mark to 12. A click on 12 can make the debugger
    // add 12 to the list, yet the user clicked a visible mark, so it is removed. With any other
    // result the marks stay as the sync left them.
    if (result == CDebugger::ToggleResult::Added || result == CDebugger::ToggleResult::Removed) {
        // The click means this line whatever the list held for it (after edits the list may name
        // a line a mark has moved away from); a save writes the marks into the list.
        if (marked) {
            markerDelete(line, MarkBreakpoint);
        } else if ((markersAtLine(line) & (1u << MarkBreakpoint)) == 0) {
            // The sync may have set the mark already; adding it again would stack a second one
            // that a single delete leaves behind.
            markerAdd(line, MarkBreakpoint);
        }
    }
}

void CSourceEditor::CentreLine(int line)
{
    setFirstVisibleLine(std::max(0, line - LinesOnScreen() / 2));
}

void CSourceEditor::MarkExecuteLine(int line)
{
    // Clearing comes before the range check, so a line outside the text, such as -1, just removes
    // the old marks.
    ClearExecuteLines();
    if (line < 0 || line >= lines()) {
        return;
    }
    markerAdd(line, MarkExecute);
    markerAdd(line, MarkExecuteBackground);
    // The line's text includes its line end, which is stripped so that the caret goes to column 1,
    // or to column 0 on an empty line.
    const int length =
        static_cast<int>(text(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).size());
    setCursorPosition(line, std::min(1, length));
    // Called directly because the cursor signal does not come when the caret is already at that
    // place.
    ShowCaretPosition();
    // Comes after the caret move, which scrolls on its own just far enough to show the caret.
    CentreLine(line);
}

void CSourceEditor::ClearExecuteLines()
{
    markerDeleteAll(MarkExecute);
    markerDeleteAll(MarkExecuteBackground);
}

void CSourceEditor::GoToLine(int line)
{
    // In a text of 120 lines, 500 becomes 119 and -3 becomes 0. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    line = std::clamp(line, 0, std::max(0, lines() - 1));
    setCursorPosition(line, 0);
    ShowCaretPosition();
    CentreLine(line);
}

void CSourceEditor::ToggleBookmark()
{
    const int line = CaretLine();
    const bool had = (markersAtLine(line) & (1u << MarkBookmark)) != 0;
    if (had) {
        markerDelete(line, MarkBookmark);
    } else {
        markerAdd(line, MarkBookmark);
    }
    // The mark is toggled in any case; the workspace's list follows only if the document has a
    // path and a workspace is open.
    if (!m_path.isEmpty() && m_app.Workspace().IsOpen()) {
        CProjectFile& project = m_app.Workspace().Project();
        if (had) {
            project.RemoveBookmark(m_path, line + 1);
        } else {
            project.AddBookmark(m_path, line + 1);
        }
    }
}

bool CSourceEditor::HasBookmarks() const
{
    return !MarkedLines(MarkBookmark).isEmpty();
}

// The search starts below the caret so that a bookmark on the caret's own line does not hold it
// there, then wraps to the top. With bookmarks on 5 and 20 and the caret on 20, it goes to 5.
void CSourceEditor::NextBookmark()
{
    int line = markerFindNext(CaretLine() + 1, 1u << MarkBookmark);
    if (line < 0) {
        line = markerFindNext(0, 1u << MarkBookmark);
    }
    if (line >= 0) {
        GoToLine(line);
    }
}

void CSourceEditor::PreviousBookmark()
{
    // On the first line there is nothing above to search, so -1 leads straight to the wrap from
    // the last line.
    int line = CaretLine() > 0 ? markerFindPrevious(CaretLine() - 1, 1u << MarkBookmark) : -1;
    if (line < 0) {
        line = markerFindPrevious(lines() - 1, 1u << MarkBookmark);
    }
    if (line >= 0) {
        GoToLine(line);
    }
}

void CSourceEditor::ClearAllBookmarks()
{
    // Only the marks: the workspace keeps the list, so the file opens with them again.
    markerDeleteAll(MarkBookmark);
}

// ---- view ----

int CSourceEditor::CaretLine() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line;
}

int CSourceEditor::LinesOnScreen() const
{
    return static_cast<int>(const_cast<CSourceEditor*>(this)->SendScintilla(SCI_LINESONSCREEN));
}

void CSourceEditor::ShowCaretPosition()
{
    auto* self = const_cast<CSourceEditor*>(this);
    const long position = self->SendScintilla(SCI_GETCURRENTPOS);
    const long line =
        self->SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = self->SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // Counts characters, not bytes, from the start of the line. With the caret after a single "é"
    // on the third line, the byte offset is 2 but the pane shows "Ln 3,Col 1". The line is shown
    // from 1, the column from 0, and a tab counts as one.
    const long column =
        self->SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), position);
    m_app.Ui().SetLinePane(kLinePaneFormat.arg(line + 1).arg(column));
}

void CSourceEditor::ToggleReadOnly()
{
    setReadOnly(!isReadOnly());
    // Sent for both directions and before the notice, which appears only when read-only is
    // switched on.
    emit readOnlyChanged(isReadOnly());
    if (isReadOnly()) {
        m_app.Ui().MessageBox(kReadOnlyNotice);
    }
}

QMenu* CSourceEditor::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("editorContextMenu"));
    const auto item = [menu](const QString& text, bool enabled, auto slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // Using the menu as the context object ends the connections when the menu is deleted.
        QObject::connect(action, &QAction::triggered, menu, slot);
        return action;
    };
    item(tr("Cut"), hasSelectedText() && !isReadOnly(), [this] { cut(); });
    item(tr("Copy"), hasSelectedText(), [this] { copy(); });
    item(tr("Paste"), !isReadOnly(), [this] { paste(); });
    menu->addSeparator();
    // The reference names the application's own command map, so the Add to Watch action can still
    // use it after this method returns.
    CCommandMap& commands = m_app.Commands();
    item(tr("Add to Watch"), hasSelectedText() && commands.IsEnabled(CommandId::AddToWatch),
         [&commands] { commands.Execute(CommandId::AddToWatch); });
    item(tr("Toggle Breakpoint"), !m_path.isEmpty() && m_app.Debugger().CanToggleBreakpoint(true),
         [this] { ToggleBreakpointAt(CaretLine()); });
    item(tr("Toggle Bookmark"), true, [this] { ToggleBookmark(); });
    return menu;
}

void CSourceEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    // The menu key has no useful mouse position, so the menu then opens near the editor's top left
    // corner.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(5, 5));
    menu->exec(at);
    // exec returns after the chosen action has run, so the menu can go now. As a child of the
    // editor, it would otherwise stay until the editor is destroyed.
    delete menu;
}

void CSourceEditor::enterEvent(QEnterEvent* event)
{
    QsciScintilla::enterEvent(event);
    // The line pane is shared by the editors, so moving the mouse over one shows its caret
    // position even while another has the focus.
    ShowCaretPosition();
}

void CSourceEditor::focusInEvent(QFocusEvent* event)
{
    QsciScintilla::focusInEvent(event);
    // Refreshes the pane on a switch between documents, where the caret itself does not move and
    // no cursor signal comes.
    ShowCaretPosition();
}
