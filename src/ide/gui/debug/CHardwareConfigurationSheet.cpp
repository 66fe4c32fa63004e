/*
 * Builds one tab for each page the configuration offers and ties the controls to the page records
 * held in m_configuration. Controls are first set from the records and only then connected, so
 * building a page writes nothing back. From then on a user's change goes into its record at once,
 * through captured references or, for the clock speed, through calls to m_configuration. OK asks
 * m_configuration to take the records over and may leave the sheet open; Cancel calls nothing on
 * it, and the records go away with the sheet.
 */
#include "ide/gui/debug/CHardwareConfigurationSheet.h"

#include "gui/SerialDeviceList.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using Page = CHardwareConfiguration::Page;

QRadioButton* Radio(const QString& text, const QString& name, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    return radio;
}

// An object name from a control's text: "Emulator ROM" -> "hwEmulatorROM".
QString NameOf(const QString& text)
{
    return QStringLiteral("hw") + QString(text).remove(u' ');
}

// The emulator/target pair of a page, kept in its record.
QWidget* RadioPair(const QString& emulatorText, const QString& targetText,
                   CHardwareConfiguration::SourceChoice& choice, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    // The group makes the two buttons exclusive, so checking the target unchecks the emulator. One
    // connection on the emulator button therefore records both choices: picking the target arrives
    // as checked == false.
    auto* group = new QButtonGroup(box);
    QRadioButton* emulator = Radio(emulatorText, NameOf(emulatorText), box);
    QRadioButton* target = Radio(targetText, NameOf(targetText), box);
    group->addButton(emulator);
    group->addButton(target);
    emulator->setChecked(choice.emulator);
    target->setChecked(!choice.emulator);
    // Without a target choice the button is only hidden; it stays in the group and the layout.
    target->setVisible(choice.targetShown);
    QObject::connect(emulator, &QRadioButton::toggled, box,
                     [&choice](bool checked) { choice.emulator = checked; });
    layout->addWidget(emulator);
    layout->addWidget(target);
    layout->addStretch();
    return box;
}

}  // namespace

CHardwareConfigurationSheet::CHardwareConfigurationSheet(CSettingsStore& settings,
                                                         CWorkspace& workspace, IUserInterface& ui,
                                                         QWidget* parent)
    : QDialog(parent),
      m_configuration(settings, workspace, ui, &SerialDevicesPresent),
      m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("hardwareConfigurationSheet"));
    setWindowTitle(CHardwareConfiguration::kCaption);
    m_tabs->setObjectName(QStringLiteral("hardwareConfigurationPages"));
    m_tabs->setUsesScrollButtons(false);  // every page's tab in sight
    // Open comes before the pages are built, because each page copies its record into its controls
    // just once, when it is created.
    m_configuration.Open();
    m_configuration.SetShowPage([this](Page page) { ShowPage(page); });
    // Each page must add exactly one tab, in the order of Pages(): ShowPage uses a page's position
    // in that list as its tab index. A page that added no tab would shift the index of the pages
    // after it.
    for (const Page page : m_configuration.Pages()) {
        switch (page) {
        case Page::Communication:
            m_tabs->addTab(CommunicationPage(), QStringLiteral("Communication"));
            break;
        case Page::Rom:
            m_tabs->addTab(SourcePage(QStringLiteral("ROM"), QStringLiteral("Emulator ROM"),
                                      QStringLiteral("Target ROM"), m_configuration.RomPage()),
                           QStringLiteral("ROM"));
            break;
        case Page::Ram:
            m_tabs->addTab(SourcePage(QStringLiteral("RAM"), QStringLiteral("Emulator RAM"),
                                      QStringLiteral("Target RAM"), m_configuration.RamPage()),
                           QStringLiteral("RAM"));
            break;
        case Page::Clock:
            m_tabs->addTab(ClockPage(), QStringLiteral("Clock"));
            break;
        case Page::Reset:
            m_tabs->addTab(SourcePage(QStringLiteral("RESET"), QStringLiteral("Emulator Reset"),
                                      QStringLiteral("Target Reset"), m_configuration.ResetPage()),
                           QStringLiteral("RESET"));
            break;
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("hardwareOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("hardwareCancel"));
    // accept is virtual, so this connection reaches the override below, which can keep the sheet
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

QWidget* CHardwareConfigurationSheet::CommunicationPage()
{
    CHardwareConfiguration::CommunicationState& state = m_configuration.CommunicationPage();
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("hwCommunicationPage"));
    QRadioButton* serial = Radio(QStringLiteral("Serial"), QStringLiteral("hwSerial"), page);
    // With exclusion off, a click on the checked button unchecks it; the clicked handler below
    // checks it again.
    serial->setAutoExclusive(false);
    auto* ports = new QComboBox(page);
    ports->setObjectName(QStringLiteral("hwPort"));
    // Editable, so that a device path (a USB adapter, a simulator started by hand) can be typed.
    ports->setEditable(true);
    // Typed text never becomes a list item, so the combo's indexes keep matching state.ports.
    ports->setInsertPolicy(QComboBox::NoInsert);
    ports->addItems(state.ports);
    ports->setCurrentIndex(state.port);
    auto* rates = new QComboBox(page);
    rates->setObjectName(QStringLiteral("hwBaudRate"));
    rates->addItems(state.baudRates);
    rates->setCurrentIndex(state.baudRate);
    auto* lists = new QWidget(page);
    auto* form = new QFormLayout(lists);
    form->addRow(QStringLiteral("Port:"), ports);
    form->addRow(QStringLiteral("Baud rate:"), rates);

    serial->setChecked(state.serial);
    // The port and baud rate lists stay hidden until serial has been chosen.
    lists->setVisible(state.serial);
    // Serial is the only link offered: a click checks it for good and shows the lists.
    connect(serial, &QRadioButton::clicked, page, [&state, serial, lists] {
        serial->setChecked(true);
        state.serial = true;
        lists->setVisible(true);
    });
    connect(ports, &QComboBox::currentIndexChanged, page,
            [&state](int index) { state.port = index; });
    // Typing does not move the current index by itself, so the text is looked up here. With COM1
    // and COM2 listed, typing COM2 sets port to 1 and empties typedPort; typing COM7 fills
    // typedPort and leaves port as it was. Picking a list entry also changes the text, which
    // clears an earlier typed port.
    connect(ports, &QComboBox::editTextChanged, page, [&state, ports](const QString& text) {
        const int listed = ports->findText(text);
        state.typedPort = listed >= 0 ? QString() : text;
        if (listed >= 0) {
            state.port = listed;
        }
    });
    connect(rates, &QComboBox::currentIndexChanged, page,
            [&state](int index) { state.baudRate = index; });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(serial);
    layout->addWidget(lists);
    layout->addStretch();
    return page;
}

QWidget* CHardwareConfigurationSheet::SourcePage(const QString& name, const QString& emulatorText,
                                                 const QString& targetText,
                                                 CHardwareConfiguration::SourceChoice& choice)
{
    QWidget* page = RadioPair(emulatorText, targetText, choice, m_tabs);
    // The page name is made from the short name: "ROM" gives "hwROMPage".
    page->setObjectName(QStringLiteral("hw%1Page").arg(name));
    return page;
}

QWidget* CHardwareConfigurationSheet::ClockPage()
{
    CHardwareConfiguration::ClockState& state = m_configuration.ClockPage();
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("hwClockPage"));
    auto* clocks = new QComboBox(page);
    clocks->setObjectName(QStringLiteral("hwClock"));
    clocks->setEditable(true);
    clocks->setInsertPolicy(QComboBox::NoInsert);
    clocks->addItems(state.clocks);
    clocks->setCurrentIndex(state.selected);
    // This must follow setCurrentIndex, which puts the selected item's text, or nothing for index
    // -1, into the edit field.
    clocks->setEditText(state.text);
    // The activated signal reports a user's pick, even of the entry already selected, while
    // textEdited below reports typing but not text set by the program. A pick and typed text thus
    // reach m_configuration by separate calls, and filling the combo above causes neither.
    connect(clocks, &QComboBox::activated, page,
            [this](int index) { m_configuration.SelectClock(index); });
    // The line edit exists only because the combo was made editable above.
    connect(clocks->lineEdit(), &QLineEdit::textEdited, page,
            [this](const QString& text) { m_configuration.TypeClock(text); });

    auto* speed = new QHBoxLayout;
    speed->addWidget(clocks, 1);
    speed->addWidget(new QLabel(QStringLiteral("MHz"), page));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Emulation Speed"), page));
    layout->addLayout(speed);
    // The clock source sits in the same page record as the speed but is written directly, without
    // a call to m_configuration.
    layout->addWidget(RadioPair(QStringLiteral("Emulator Clock"), QStringLiteral("Target Clock"),
                                state.source, page));
    layout->addStretch();
    return page;
}

// Called back by m_configuration to bring a page to the front. A page the device does not have is
// not in Pages() and is ignored.
void CHardwareConfigurationSheet::ShowPage(Page page)
{
    const qsizetype index = m_configuration.Pages().indexOf(page);
    if (index < 0) {
        return;
    }
    m_tabs->setCurrentIndex(static_cast<int>(index));
    if (page == Page::Clock) {
        // The speed combo is the only one on the clock page, so a search by type finds it. Its
        // text is selected so that typing replaces it.
        if (auto* clock = m_tabs->widget(static_cast<int>(index))->findChild<QComboBox*>()) {
            clock->setFocus();
            clock->lineEdit()->selectAll();
        }
    }
}

void CHardwareConfigurationSheet::accept()
{
    // Only a result other than KeepOpen closes the sheet; until then the controls and records keep
    // what the user entered.
    if (m_configuration.Ok() == CHardwareConfiguration::OkResult::KeepOpen) {
        return;  // the reason has been shown
    }
    QDialog::accept();
}
