/*
 * Builds the setting pages and ties their controls to the application object. The auto config and
 * lock bit pages only hold choices, which are read back through Switches() and Level(). The other
 * two act at once: a button passes the text of the line edits to CKelvasparApp, and `started`
 * tells listeners that work was handed over. Results of an information block read come back
 * through the application's State(), which a timer polls until `busy` clears.
 */
#include "writer/gui/SettingPages.h"

#include "writer/CKelvasparApp.h"
#include "writer/WriterLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Needs a layout that is already installed on a page: adding the box there makes the page its
// parent, which then deletes it.
QCheckBox* Check(const char* id, const char* text, bool checked, QLayout* layout)
{
    auto* box = new QCheckBox(QLatin1String(text));
    box->setObjectName(QLatin1String(id));
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

QPushButton* PageButton(const char* id, const char* text)
{
    auto* button = new QPushButton(QLatin1String(text));
    button->setObjectName(QLatin1String(id));
    // Buttons inside a QDialog are auto-default unless told otherwise, so Enter in a line edit
    // could press one of these and send something to the chip.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CAutoConfigPage::CAutoConfigPage(const CAutoSwitches& switches, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("136"));
    auto* layout = new QVBoxLayout(this);
    m_erase = Check("1059", "Erase", switches.erase, layout);
    m_blank = Check("1057", "Blank", switches.blank, layout);
    m_write = Check("1058", "Write", switches.write, layout);
    m_verify = Check("1060", "Verify", switches.verify, layout);
    m_lock = Check("1061", "Lock", switches.lock, layout);
    layout->addStretch(1);
}

CAutoSwitches CAutoConfigPage::Switches() const
{
    // The values are matched by position, so this order must follow the order of the fields in
    // CAutoSwitches.
    return {m_erase->isChecked(), m_blank->isChecked(), m_write->isChecked(), m_verify->isChecked(),
            m_lock->isChecked()};
}

CUserDefinePage::CUserDefinePage(CKelvasparApp& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("137"));
    m_commands = new QComboBox;
    m_commands->setObjectName(QStringLiteral("1046"));
    m_commands->addItems(WriterLists::UserDefineCommands());
    // Filling the list has already selected entry 0, but the signal is connected further down, so
    // the first text is set by hand.
    m_command = new QLineEdit(m_commands->itemText(0));
    m_command->setObjectName(QStringLiteral("1048"));
    auto* send = PageButton("1047", "send");

    auto* row = new QHBoxLayout;
    row->addWidget(m_command, 1);
    row->addWidget(send);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_commands);
    layout->addLayout(row);
    layout->addStretch(1);

    // Choosing another entry overwrites whatever was typed in the line edit.
    connect(m_commands, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_command->setText(m_commands->itemText(index)); });
    connect(send, &QPushButton::clicked, this, [this] {
        // What is sent is the edited text, not the list entry. `started` follows without a check
        // of any result, unlike on the information block page.
        m_app.UserDefineSend(m_command->text());
        emit started();
    });
}

CReadIfPage::CReadIfPage(CKelvasparApp& app, const QString& row0000, const QString& row0008,
                         QWidget* parent)
    : QWidget(parent),
      m_app(app)
{
    setObjectName(QStringLiteral("138"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_row0000 = new QLineEdit(row0000);
    m_row0000->setObjectName(QStringLiteral("1066"));
    m_row0008 = new QLineEdit(row0008);
    m_row0008->setObjectName(QStringLiteral("1068"));
    for (QLineEdit* row : {m_row0000, m_row0008}) {
        row->setFont(fixed);
        // The width is measured in the fixed font, so 26 digits fit whatever font the system
        // supplies.
        row->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(26, u'0')));
    }
    auto* rows = new QFormLayout;
    rows->addRow(QStringLiteral("0000:"), m_row0000);
    rows->addRow(QStringLiteral("0008:"), m_row0008);
    auto* buttons = new QHBoxLayout;
    auto* read = PageButton("1051", "read");
    auto* write = PageButton("1067", "write");
    buttons->addStretch(1);
    buttons->addWidget(read);
    buttons->addWidget(write);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    layout->addStretch(1);

    m_refreshTimer.setObjectName(QStringLiteral("timer1"));
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CReadIfPage::CopyRows);
    connect(read, &QPushButton::clicked, this, &CReadIfPage::Read);
    connect(write, &QPushButton::clicked, this, &CReadIfPage::Write);
}

// Stores the shown rows in the shared state, then asks for the read. Only an accepted request
// starts the timer and emits `started`; a refused one leaves the page as it is.
void CReadIfPage::Read()
{
    // The worker replaces the rows only when it has read all sixteen bytes; until then the
    // ticks show what the rows held.
    m_app.State().SetInfoRows(m_row0000->text(), m_row0008->text());
    if (m_app.InfoBlockRead()) {
        m_refreshTimer.start();
        emit started();
    }
}

// Sends the rows as they stand in the line edits. No timer is started, because a write brings
// nothing back to show.
void CReadIfPage::Write()
{
    if (m_app.InfoBlockWrite(m_row0000->text(), m_row0008->text())) {
        emit started();
    }
}

// Runs every kRefreshMs after an accepted read and overwrites anything typed into the rows
// meanwhile. The tick that finds `busy` cleared still copies the rows before it stops the timer.
void CReadIfPage::CopyRows()
{
    m_row0000->setText(m_app.State().InfoRow0000());
    m_row0008->setText(m_app.State().InfoRow0008());
    if (!m_app.State().busy) {
        m_refreshTimer.stop();
    }
}

CLockBitPage::CLockBitPage(int level, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("139"));
    m_levels = new QComboBox;
    m_levels->setObjectName(QStringLiteral("1075"));
    m_levels->addItems(WriterLists::LockLevelNames());
    // A level outside the list selects the first entry: with four names, for example, 3 is kept
    // while -1 and 4 both become 0.
    m_levels->setCurrentIndex(level >= 0 && level < m_levels->count() ? level : 0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("security level")));
    row->addWidget(m_levels);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    for (const QString& text : WriterLists::LockLevelTexts()) {
        auto* label = new QLabel(text);
        label->setObjectName(QStringLiteral("LockLevelText"));
        // The texts line their columns up with blanks.
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(label);
    }
    layout->addStretch(1);
}

int CLockBitPage::Level() const
{
    return m_levels->currentIndex();
}
