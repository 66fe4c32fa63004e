/*
 * Collects a search request from the user and announces the wish to find or replace through
 * signals, without touching a document. One instance serves both modes: ShowFor switches the
 * visible parts, sets the button states and brings the window up. The receiver of a signal calls
 * Request, which reads the widgets at that moment, and hands its result text to SetOutcome.
 * Closing only hides the window, so the search text and options are still there when it is shown
 * again.
 */
#include "ide/gui/editor/CFindReplaceDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFindReplaceDialog::CFindReplaceDialog(QWidget* parent)
    : QDialog(parent),
      m_find(new QLineEdit(this)),
      m_replace(new QLineEdit(this)),
      m_replaceLabel(new QLabel(tr("Re&place with:"), this)),
      m_matchCase(new QCheckBox(tr("Match &case"), this)),
      m_wholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_up(new QRadioButton(tr("&Up"), this)),
      m_down(new QRadioButton(tr("&Down"), this)),
      m_findNext(new QPushButton(tr("&Find Next"), this)),
      m_replaceOne(new QPushButton(tr("&Replace"), this)),
      m_replaceAll(new QPushButton(tr("Replace &All"), this)),
      m_outcome(new QLabel(this))
{
    setObjectName(QStringLiteral("findReplaceDialog"));
    m_find->setObjectName(QStringLiteral("findText"));
    m_replace->setObjectName(QStringLiteral("replaceText"));
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_up->setObjectName(QStringLiteral("directionUp"));
    m_down->setObjectName(QStringLiteral("directionDown"));
    m_findNext->setObjectName(QStringLiteral("findNext"));
    m_replaceOne->setObjectName(QStringLiteral("replace"));
    m_replaceAll->setObjectName(QStringLiteral("replaceAll"));
    m_outcome->setObjectName(QStringLiteral("searchOutcome"));
    // The two direction buttons share a parent, which makes them exclusive: checking one unchecks
    // the other. Starting with Down gives a forward search.
    m_down->setChecked(true);
    // Enter in a text field presses Find Next.
    m_findNext->setDefault(true);

    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    // The buddy makes the label's shortcut, Alt+N, move the focus to the field.
    findLabel->setBuddy(m_find);
    m_replaceLabel->setBuddy(m_replace);
    auto* fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);

    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    auto* options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWord);
    auto* optionRow = new QHBoxLayout;
    optionRow->addLayout(options);
    optionRow->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(optionRow);
    left->addWidget(m_outcome);

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeSearch"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_replaceOne);
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(close);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Each click is passed on as the dialog's own signal; no slot here handles it.
    connect(m_findNext, &QPushButton::clicked, this, &CFindReplaceDialog::FindNext);
    connect(m_replaceOne, &QPushButton::clicked, this, &CFindReplaceDialog::ReplaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &CFindReplaceDialog::ReplaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // An empty search text can't be sent: the three buttons follow the field as it changes. The
    // signal doesn't fire for a field that was empty from the start, so ShowFor sets the same
    // states itself.
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_findNext->setEnabled(!text.isEmpty());
        m_replaceOne->setEnabled(!text.isEmpty());
        m_replaceAll->setEnabled(!text.isEmpty());
    });
}

// Can be called while the dialog is already open, to change its mode or search text.
void CFindReplaceDialog::ShowFor(bool replace, const QString& initialText)
{
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    m_replaceLabel->setVisible(replace);
    m_replace->setVisible(replace);
    m_replaceOne->setVisible(replace);
    m_replaceAll->setVisible(replace);
    // Replacing runs downward only, so Up is disabled and Down is checked. A later switch back to
    // Find enables Up again but leaves Down selected.
    m_up->setEnabled(!replace);
    if (replace) {
        m_down->setChecked(true);
    }
    // Without an initial text the previous search text stays.
    if (!initialText.isEmpty()) {
        m_find->setText(initialText);
    }
    m_findNext->setEnabled(!m_find->text().isEmpty());
    m_replaceOne->setEnabled(!m_find->text().isEmpty());
    m_replaceAll->setEnabled(!m_find->text().isEmpty());
    // The message belongs to an earlier search.
    m_outcome->clear();
    // A modeless window may already be visible behind others, where show() alone would not bring
    // it forward. Focus and selection then let typing replace the old text at once.
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

// The replacement is filled in even in Find mode, where its field is hidden and may hold text from
// an earlier Replace.
SearchRequest CFindReplaceDialog::Request() const
{
    SearchRequest request;
    request.text = m_find->text();
    request.replacement = m_replace->text();
    request.matchCase = m_matchCase->isChecked();
    request.wholeWord = m_wholeWord->isChecked();
    request.forward = !m_up->isChecked();
    return request;
}

// The text stays until the next call or until ShowFor clears it.
void CFindReplaceDialog::SetOutcome(const QString& text)
{
    m_outcome->setText(text);
}
