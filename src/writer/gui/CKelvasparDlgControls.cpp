// The main dialog's controls and their layout.
#include "gui/CHexView.h"
#include "writer/WriterLists.h"
#include "writer/gui/CKelvasparDlg.h"
#include "writer/gui/PortChoices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Neither the group nor the layout has an owner yet: setLayout gives the layout and its widgets to
// the group, and the dialog's layout later takes the group.
QGroupBox* Group(const QString& title, QLayout* content)
{
    auto* group = new QGroupBox(title);
    group->setLayout(content);
    return group;
}

QComboBox* List(const QString& id, const QStringList& items)
{
    auto* list = new QComboBox;
    list->setObjectName(id);
    list->addItems(items);
    // The width follows the longest entry, so a long device path added later widens the port list.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

}  // namespace

// The id becomes the object name, which is the link between a button and its handler: Connect
// finds the button by it, so an id changed here has to change there too.
QPushButton* CKelvasparDlg::Button(const QString& id, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(id);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the port field
    // could then click one instead of just taking the typed path.
    button->setAutoDefault(false);
    return button;
}

QWidget* CKelvasparDlg::BuildFileGroup()
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(Button(QStringLiteral("1003"), QStringLiteral("&New")));
    layout->addWidget(Button(QStringLiteral("1001"), QStringLiteral("&Open")));
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("1008"));
    m_path->setReadOnly(true);
    layout->addWidget(m_path, 1);
    return Group(QStringLiteral("file"), layout);
}

QWidget* CKelvasparDlg::BuildSerialGroup()
{
    auto* layout = new QHBoxLayout;
    // Editable, so that a device path (a USB adapter, the simulator's link) can be typed in.
    m_port = List(QStringLiteral("1005"), KelvasparPortChoices());
    m_port->setEditable(true);
    // New paths go to the end, so the positions of the ports already listed, which the app
    // receives as port indexes, do not shift.
    m_port->setInsertPolicy(QComboBox::InsertAtBottom);
    m_port->setMinimumContentsLength(6);
    m_baud = List(QStringLiteral("1006"), WriterLists::BaudRates());
    layout->addWidget(m_port);
    layout->addWidget(m_baud);
    return Group(QStringLiteral("serial"), layout);
}

QWidget* CKelvasparDlg::BuildDeviceGroup()
{
    auto* layout = new QHBoxLayout;
    // The names come in wire-index order, and the position chosen is what OnDeviceChosen passes to
    // SelectDevice.
    m_device = List(QStringLiteral("1079"), WriterLists::DeviceNames());
    layout->addWidget(m_device);
    layout->addWidget(Button(QStringLiteral("1080"), QStringLiteral("set device")));
    return Group(QStringLiteral("device"), layout);
}

QWidget* CKelvasparDlg::BuildSelectGroup()
{
    auto* layout = new QHBoxLayout;
    m_code = new QRadioButton(QStringLiteral("code"));
    m_code->setObjectName(QStringLiteral("1043"));
    m_eeprom = new QRadioButton(QStringLiteral("eeprom"));
    m_eeprom->setObjectName(QStringLiteral("1044"));
    // Hiding "eeprom" (ZENVA1.1) must not move "code" or resize the group.
    QSizePolicy keep = m_eeprom->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_eeprom->setSizePolicy(keep);
    // Both become children of the same group box, which is enough to make the radio buttons
    // exclude each other.
    layout->addWidget(m_code);
    layout->addWidget(m_eeprom);
    return Group(QStringLiteral("select"), layout);
}

QWidget* CKelvasparDlg::BuildFunctionGroup()
{
    auto* layout = new QHBoxLayout;
    // A new operation needs an entry here and an onClick line with the same id in Connect.
    const std::pair<const char*, const char*> buttons[] = {
        {"1042", "&erase"}, {"1022", "&blank check"}, {"1040", "&write"}, {"1039", "&verify"},
        {"1041", "&read"},  {"1062", "&Lock"},        {"1055", "&auto"},
    };
    for (const auto& [id, text] : buttons) {
        layout->addWidget(Button(QLatin1String(id), QLatin1String(text)));
    }
    return Group(QStringLiteral("function"), layout);
}

QWidget* CKelvasparDlg::BuildControlGroup()
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(Button(QStringLiteral("1053"), QStringLiteral("&Stop")));
    layout->addWidget(Button(QStringLiteral("1056"), QStringLiteral("se&tting")));
    // The desktop's system menu holds no items of ours: the About entry is a button here. Its
    // text is the menu item's, unless the fonts on this machine cannot show it; as a button it
    // takes Alt+I, since Alt+A belongs to "&auto".
    const QString aboutText = QStringLiteral("Kelvaspar 정보(&I)...");
    auto* about = Button(QStringLiteral("About"),
                         fontMetrics().inFontUcs4(U'정') ? aboutText : QStringLiteral("&Info..."));
    about->setToolTip(QStringLiteral("Kelvaspar Info"));
    layout->addWidget(about);
    return Group(QString(), layout);
}

void CKelvasparDlg::BuildControls()
{
    auto* top = new QHBoxLayout;
    top->addWidget(BuildFileGroup(), 1);
    top->addWidget(BuildSerialGroup());

    auto* middle = new QHBoxLayout;
    middle->addWidget(BuildDeviceGroup());
    middle->addWidget(BuildSelectGroup());
    middle->addStretch(1);
    middle->addWidget(BuildControlGroup());

    auto* functions = new QHBoxLayout;
    functions->addWidget(BuildFunctionGroup(), 1);

    m_status = new QLineEdit;
    m_status->setObjectName(QStringLiteral("1050"));
    m_status->setReadOnly(true);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("1045"));
    // Progress counts in thousandths: a value of 250 fills a quarter of the bar.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    auto* status = new QHBoxLayout;
    status->addWidget(m_status, 3);
    status->addWidget(m_progress, 2);

    m_hexView = new CHexView;
    m_hexView->setObjectName(QStringLiteral("256"));
    m_hexView->SetColours(QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xFF, 0xFF), Qt::black);
    // The view is given its source once; ShowImage then changes m_shown in place and calls
    // DataChanged.
    m_hexView->SetSource(&m_shown);

    // Installing this layout makes the widgets in it, nested rows included, descendants of the
    // dialog; the name lookup in Connect depends on that.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(functions);
    layout->addLayout(status);
    // The hex view alone has a vertical stretch factor, so extra height goes to it.
    layout->addWidget(m_hexView, 1);
}
