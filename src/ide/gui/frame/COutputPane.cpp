/*
 * Puts the texts behind a tab widget and turns mouse and keyboard input on them into line
 * activations. Text comes in through Append; input comes in through eventFilter, which the
 * constructor installs on each text and its viewport, which asks TabOf for the tab and passes the
 * line under the caret to ActivateLine. A tab number is at once the index into m_texts and the
 * index in the tab widget, so the two must stay in step.
 */
#include "ide/gui/frame/COutputPane.h"

#include "seam/CUserInterfaceCore.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

COutputPane::COutputPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OutputPane"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("OutputTabs"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int tab = 0; tab < kTabCount; ++tab) {
        auto* text = new QPlainTextEdit(m_tabs);
        text->setObjectName(QStringLiteral("OutputText%1").arg(tab));
        text->setReadOnly(true);
        // Read-only text takes no keys by default: the arrows must move the caret so that
        // Enter opens the line chosen from the keyboard.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setUndoRedoEnabled(false);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(fixed);
        text->setContextMenuPolicy(Qt::DefaultContextMenu);
        text->installEventFilter(this);
        // Mouse events reach a scroll area's viewport, while key and focus events reach the text
        // widget itself, so both need the filter.
        text->viewport()->installEventFilter(this);
        m_texts[tab] = text;
        connect(text, &QPlainTextEdit::cursorPositionChanged, this,
                [this, text] { MarkCaretLine(text); });
        m_tabs->addTab(text, CUserInterfaceCore::TabTitle(tab));
    }
    // Connected after the loop because adding the first tab already moves the current index from
    // -1 to 0, which would otherwise emit TabPicked.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!m_showingTab) {
            emit TabPicked(tab);
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

void COutputPane::Append(int tab, const QString& text)
{
    if (tab < 0 || tab >= kTabCount || text.isEmpty()) {
        return;
    }
    QPlainTextEdit* edit = m_texts[tab];
    QScrollBar* bar = edit->verticalScrollBar();
    // Read before inserting, because new lines raise the maximum. At value 40 of 40, ten more
    // lines make the maximum 50 and the view follows; at 30 of 40 the user is reading back and the
    // view stays.
    const bool atEnd = bar->value() == bar->maximum();
    // Tools write CRLF; the text widget wants plain line feeds.
    QString piece = text;
    // Dropping each carriage return by itself also handles a CRLF split between two pieces.
    piece.remove(u'\r');
    // A separate cursor does the writing, so a selection the user made in earlier lines survives.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
}

void COutputPane::Clear(int tab)
{
    if (tab >= 0 && tab < kTabCount) {
        m_texts[tab]->clear();
    }
}

void COutputPane::ShowTab(int tab)
{
    if (tab < 0 || tab >= kTabCount) {
        return;
    }
    // setCurrentIndex emits currentChanged before it returns, so the flag is still set when the
    // constructor's lambda tests it, and TabPicked stays reserved for other tab changes.
    m_showingTab = true;
    m_tabs->setCurrentIndex(tab);
    m_showingTab = false;
}

int COutputPane::CurrentTab() const
{
    return m_tabs->currentIndex();
}

void COutputPane::AddLineHandler(LineHandler handler)
{
    m_lineHandlers.push_back(std::move(handler));
}

void COutputPane::FocusCurrentText()
{
    m_texts[CurrentTab()]->setFocus(Qt::ShortcutFocusReason);
}

int COutputPane::TabOf(QObject* object) const
{
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (object == m_texts[tab] || object == m_texts[tab]->viewport()) {
            return tab;
        }
    }
    return -1;
}

void COutputPane::MarkCaretLine(QPlainTextEdit* edit)
{
    // The caret of read-only text is easily missed: while the text has the keyboard, the line
    // Enter would open is shaded.
    if (!edit->hasFocus()) {
        edit->setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection line;
    line.format.setBackground(edit->palette().color(QPalette::AlternateBase).darker(108));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = edit->textCursor();
    // Full-width shading covers the caret's line only when the cursor has no selection.
    line.cursor.clearSelection();
    edit->setExtraSelections({line});
}

void COutputPane::ActivateLine(int tab, const QString& line)
{
    for (const LineHandler& handler : m_lineHandlers) {
        if (handler(tab, line)) {
            return;
        }
    }
}

bool COutputPane::eventFilter(QObject* watched, QEvent* event)
{
    const int tab = TabOf(watched);
    if (tab < 0) {
        return QWidget::eventFilter(watched, event);
    }
    QPlainTextEdit* edit = m_texts[tab];
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == edit) {
            MarkCaretLine(edit);
        }
        break;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QTextCursor at = edit->cursorForPosition(mouse->position().toPoint());
        // Moving the caret first also moves the shading; returning true below keeps the widget
        // from selecting the word.
        edit->setTextCursor(at);
        ActivateLine(tab, at.block().text());
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ActivateLine(tab, edit->textCursor().block().text());
            return true;
        }
        break;
    }
    case QEvent::ContextMenu: {
        const auto* context = static_cast<QContextMenuEvent*>(event);
        QMenu menu(edit);
        QAction* copy = menu.addAction(tr("&Copy"), edit, &QPlainTextEdit::copy);
        copy->setEnabled(edit->textCursor().hasSelection());
        QAction* clear = menu.addAction(tr("Clear"));
        clear->setObjectName(QStringLiteral("OutputClear"));
        // The pane does not empty the text itself: the handler decides what is cleared, and
        // without one the item does nothing.
        connect(clear, &QAction::triggered, this, [this] {
            if (m_clear) {
                m_clear();
            }
        });
        // Blocks until the menu closes, so the menu can live on the stack.
        menu.exec(context->globalPos());
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
