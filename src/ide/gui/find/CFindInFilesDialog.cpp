/*
 * Loads the profile into three editable lists and four check boxes, and turns the same widgets
 * back into a search request. The constructor builds the widgets, fills them and only then
 * connects the signals, so filling triggers none of the handlers. The widgets are the sole store
 * of the user's choices: accept reads them to save the profile before the dialog closes, and
 * Request reads them whenever asked, even after exec() has returned. Request itself saves nothing.
 */
#include "ide/gui/find/CFindInFilesDialog.h"

#include "host/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox* MakeList(const QString& objectName, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(objectName);
    list->setEditable(true);
    // The histories are ours to keep (most recent first, written on "Find").
    list->setInsertPolicy(QComboBox::NoInsert);
    // With the size policy below, the width follows these 36 characters and not the longest
    // history entry, so a long path cannot stretch the dialog.
    list->setMinimumContentsLength(36);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

// Empty entries are left out of the drop-down, but the edit field still takes the first entry as
// it is. For {"", "*.c"} the list offers only "*.c" and the field is empty; with no entries at
// all, value(0) gives an empty string too.
void FillList(QComboBox* list, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (!entry.isEmpty()) {
            list->addItem(entry);
        }
    }
    // Needed even when the first entry is not empty, since adding items to an empty combo box
    // selects the first one added, which need not be entries[0].
    list->setEditText(entries.value(0));
}

// Returns the drop-down items alone; text typed into the edit field is not among them.
QStringList Entries(const QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->itemText(i);
    }
    return entries;
}

QCheckBox* MakeOption(const QString& objectName, const QString& text, bool on, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setChecked(on);
    return box;
}

}  // namespace

CFindInFilesDialog::CFindInFilesDialog(CFindInFilesProfile profile, const QString& proposedText,
                                       QWidget* parent)
    : QDialog(parent),
      m_profile(std::move(profile)),
      m_chooseFolder(&DefaultChooseFolder)
{
    setObjectName(QStringLiteral("findInFilesDialog"));
    setWindowTitle(QStringLiteral("Find In Files"));
    // Creates the widgets that Fill and the connections below dereference, so it has to come
    // first.
    BuildLayout();
    Fill(proposedText);
    connect(m_browse, &QToolButton::clicked, this, &CFindInFilesDialog::ChooseFolder);
    connect(m_find, &QPushButton::clicked, this, &CFindInFilesDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CFindInFilesDialog::reject);
    // Nothing to look for: no search.
    const auto updateFind = [this] { m_find->setEnabled(!m_findWhat->currentText().isEmpty()); };
    connect(m_findWhat, &QComboBox::editTextChanged, this, updateFind);
    // Fill has already set the search text before the signal was connected, so the button's first
    // state is worked out by hand. Only an empty text disables it; a single space can be searched
    // for.
    updateFind();
}

void CFindInFilesDialog::BuildLayout()
{
    m_findWhat = MakeList(QStringLiteral("findWhat"), this);
    m_fileTypes = MakeList(QStringLiteral("fileTypes"), this);
    m_inFolder = MakeList(QStringLiteral("inFolder"), this);
    m_browse = new QToolButton(this);
    m_browse->setText(QStringLiteral("&..."));
    m_browse->setObjectName(QStringLiteral("browseFolder"));
    m_browse->setToolTip(QStringLiteral("Choose Directory"));

    auto* fields = new QGridLayout;
    const auto addRow = [&](int row, const QString& label, QWidget* field) {
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        fields->addWidget(text, row, 0);
        // Rows 0 and 1 span columns 1 and 2. Row 2 spans column 1 alone, which leaves cell (2, 2)
        // free for the browse button.
        fields->addWidget(field, row, 1, 1, row == 2 ? 1 : 2);
    };
    addRow(0, QStringLiteral("Find what:"), m_findWhat);
    addRow(1, QStringLiteral("In files/file types:"), m_fileTypes);
    addRow(2, QStringLiteral("In folder:"), m_inFolder);
    fields->addWidget(m_browse, 2, 2);
    // As tall as the field beside it.
    const int height = m_inFolder->sizeHint().height();
    // At least square: with a field height of 24 and a hinted width of 18 the button becomes 24 by
    // 24, and a wider hint is kept so that its text fits.
    m_browse->setFixedSize(std::max(height, m_browse->sizeHint().width()), height);
    fields->setColumnStretch(1, 1);

    // These values only give the boxes a state at creation; Fill replaces them with the loaded
    // options.
    const CFindInFilesProfile::Options defaults;
    m_wholeWord = MakeOption(QStringLiteral("wholeWord"), QStringLiteral("Match &whole word only"),
                             defaults.wholeWord, this);
    m_subFolders = MakeOption(QStringLiteral("subFolders"), QStringLiteral("Look in &subfolders"),
                              defaults.subFolders, this);
    m_matchCase = MakeOption(QStringLiteral("matchCase"), QStringLiteral("Match &case"),
                             defaults.matchCase, this);
    m_nextPane = MakeOption(QStringLiteral("nextPane"), QStringLiteral("Output to &Next pane"),
                            defaults.nextPane, this);
    auto* options = new QGridLayout;
    options->addWidget(m_wholeWord, 0, 0);
    options->addWidget(m_subFolders, 0, 1);
    options->addWidget(m_matchCase, 1, 0);
    options->addWidget(m_nextPane, 1, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addSpacing(6);
    left->addLayout(options);

    m_find = new QPushButton(QStringLiteral("&Find"), this);
    m_find->setObjectName(QStringLiteral("findButton"));
    // Makes Enter in one of the fields start the search, provided the button is enabled.
    m_find->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_find);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addSpacing(8);
    top->addLayout(buttons);
    // Keeps the user from shrinking the dialog below what its contents need, while it can still
    // grow.
    top->setSizeConstraint(QLayout::SetMinimumSize);
}

void CFindInFilesDialog::Fill(const QString& proposedText)
{
    const CFindInFilesProfile::State state = m_profile.Load();
    QStringList finds = state.finds;
    if (!proposedText.isEmpty()) {
        // Moves the proposed text to the front without a duplicate: "bar" with the history {"foo",
        // "bar"} gives {"bar", "foo"}. The comparison is case-sensitive, so "Bar" would stay as an
        // entry of its own. This changes the list shown, and the profile sees it only through
        // accept.
        finds.removeAll(proposedText);
        finds.prepend(proposedText);
    }
    FillList(m_findWhat, finds);
    FillList(m_fileTypes, state.types);
    FillList(m_inFolder, state.folders);
    m_wholeWord->setChecked(state.options.wholeWord);
    m_subFolders->setChecked(state.options.subFolders);
    m_matchCase->setChecked(state.options.matchCase);
    m_nextPane->setChecked(state.options.nextPane);
    // Typing then replaces the proposed text at once.
    m_findWhat->lineEdit()->selectAll();
    m_findWhat->setFocus();
}

CFindInFiles::Request CFindInFilesDialog::Request() const
{
    CFindInFiles::Request request;
    request.text = m_findWhat->currentText();
    request.patterns = m_fileTypes->currentText();
    request.folder = m_inFolder->currentText();
    // Three of the options are combined as bits; the output pane choice travels in its own field.
    // The texts above are passed on exactly as typed.
    request.flags = (m_subFolders->isChecked() ? CFindInFiles::SubFolders : 0) |
                    (m_matchCase->isChecked() ? CFindInFiles::MatchCase : 0) |
                    (m_wholeWord->isChecked() ? CFindInFiles::WholeWord : 0);
    request.nextPane = m_nextPane->isChecked();
    return request;
}

void CFindInFilesDialog::accept()
{
    // The values are matched by position, so this order has to follow that of Options; a swap
    // would compile and save the wrong option.
    const CFindInFilesProfile::Options options{m_matchCase->isChecked(), m_subFolders->isChecked(),
                                               m_wholeWord->isChecked(), m_nextPane->isChecked()};
    // The current texts go along separately because NoInsert keeps typed text out of the lists,
    // and Entries alone would miss a new search.
    m_profile.SaveOnFind(options, m_findWhat->currentText(), Entries(m_findWhat),
                         m_fileTypes->currentText(), Entries(m_fileTypes),
                         m_inFolder->currentText(), Entries(m_inFolder));
    // Comes last, since it ends exec() with Accepted.
    QDialog::accept();
}

void CFindInFilesDialog::ChooseFolder()
{
    const QString folder = m_chooseFolder(this, m_inFolder->currentText());
    // A cancelled choice leaves the typed folder alone.
    if (!folder.isEmpty()) {
        m_inFolder->setEditText(Host::WithTrailingSeparator(folder));
    }
}

QString CFindInFilesDialog::DefaultChooseFolder(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QStringLiteral("Choose Directory"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The label is only ours to set on Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Directory name:"));
    // The second test guards constFirst(), which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}
