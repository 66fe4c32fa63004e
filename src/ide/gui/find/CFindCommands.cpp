/*
 * Turns one command into a start and stop switch for the file search. When idle, it runs a modal
 * dialog, stores the chosen options in the shared settings and hands the request to the finder;
 * when a search runs, it cancels it. RunningChanged(true) is sent only when Start succeeds, and
 * RunningChanged(false) on a cancel or when the finder emits Finished. Other command ids are
 * turned down, so the caller can offer them to another part.
 */
#include "ide/gui/find/CFindCommands.h"

#include "host/Paths.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/find/CFindInFilesDialog.h"
#include "workspace/CWorkspace.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

CFindCommands::CFindCommands(CBrisoltApp& app, QWidget* parent)
    : QObject(parent),
      m_app(app),
      m_parent(parent),
      m_find(app.Ui()),
      m_proposedText(&CFindCommands::FocusedText)
{
    connect(&m_find, &CFindInFiles::Finished, this, [this] { emit RunningChanged(false); });
}

CFindCommands::~CFindCommands() = default;

bool CFindCommands::HandleWindowCommand(int commandId)
{
    if (commandId != CommandId::FindInFiles) {
        return false;
    }
    if (m_find.Running()) {
        m_find.Cancel();
        // Sent at once, without waiting for Finished, so that menu and toolbar can update.
        emit RunningChanged(false);
    } else {
        StartFromDialog();
    }
    return true;
}

std::optional<bool> CFindCommands::WindowCommandChecked(int commandId) const
{
    if (commandId != CommandId::FindInFiles) {
        // Empty means "not this part's command", which differs from false, "known but not
        // checked".
        return std::nullopt;
    }
    return m_find.Running();
}

QString CFindCommands::ProfilePath() const
{
    const QString dir = m_app.Settings().m_SystemPath.isEmpty() ? Host::SystemDirectory()
                                                                : m_app.Settings().m_SystemPath;
    return Host::WithTrailingSeparator(dir) + CWorkspace::kUserProfileName;
}

void CFindCommands::SetProposedTextSource(std::function<QString()> source)
{
    m_proposedText = std::move(source);
}

QString CFindCommands::FocusedText()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* editor = qobject_cast<QsciScintilla*>(focus)) {
        int line = 0;
        int index = 0;
        editor->getCursorPosition(&line, &index);
        return editor->wordAtLineIndex(line, index);
    }
    // Stays empty when the focus is elsewhere or nothing is selected. Qt separates the lines of
    // selectedText() with U+2029 and not '\n', hence the separator used below.
    QString selected;
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        selected = text->textCursor().selectedText();
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        selected = rich->textCursor().selectedText();
    }
    // A selection over several lines proposes its first line.
    return selected.section(QChar::ParagraphSeparator, 0, 0);
}

void CFindCommands::StartFromDialog()
{
    // Must be read before the dialog opens, because the dialog then takes the focus that
    // FocusedText looks at.
    const QString proposed = m_proposedText ? m_proposedText() : QString();
    QPointer<CFindInFilesDialog> dialog =
        new CFindInFilesDialog(CFindInFilesProfile(ProfilePath()), proposed, m_parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // exec() runs a nested event loop in which the parent can be destroyed and take the dialog
    // with it; the QPointer is then null and must be neither read nor deleted.
    if (!dialog) {
        return;
    }
    // Copied out of the widgets before they are deleted.
    const CFindInFiles::Request request = dialog->Request();
    delete dialog;
    if (!accepted) {
        return;
    }
    // The shared settings keep the last options and folder as well (option.ini).
    CSettingsStore& settings = m_app.Settings();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The settings hold the options as the strings "1" and "0". They are stored before Start, so
    // they are kept even if the search does not start.
    settings.m_bSubfolder = flag(request.flags & CFindInFiles::SubFolders);
    settings.m_bMatchcase = flag(request.flags & CFindInFiles::MatchCase);
    settings.m_bWholeword = flag(request.flags & CFindInFiles::WholeWord);
    settings.m_bNextpane = flag(request.nextPane);
    settings.m_DirInit = request.folder;
    settings.SaveToOptionIni();
    if (m_find.Start(request)) {
        emit RunningChanged(true);
    }
}
