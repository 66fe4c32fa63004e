// The H/W BreakPoint dialog and the Hardware Configuration sheet driven by clicks and keys:
// what they show for the device and what their OK stores in the workspace and option.ini.
#include "ide/gui/debug/CHardwareConfigurationSheet.h"
#include "ide/gui/debug/CHwBreakpointDlg.h"

#include "Screenshots.h"
#include "gui/SerialDeviceList.h"
#include "host/ProfileFile.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture: a fresh temporary directory serves as the system path, so
// option.ini and the workspace files start out absent and no run sees another's. A test sets
// m_settings first, builds the dialog from it, finds the child widgets by object name, acts on
// them, and then compares the objects in memory with what was written to disk.
class HardwareDialogsTest : public testing::Test {
protected:
    HardwareDialogsTest()
    {
        m_settings.m_SystemPath = Dir();
        // This device gives the sheet five pages. The tests that select page 1 (ROM) or 3 (Clock)
        // by number depend on it.
        m_settings.m_Device = QStringLiteral("-G DO80Z520");
        // The sink does nothing, yet the texts are still recorded: the clock tests read them back
        // through m_ui.Messages().
        m_ui.SetErrorSink([](const QString&) {});
    }
    // The trailing slash matters, because callers append file names directly: Dir() +
    // "option.ini".
    QString Dir() const { return m_tmp.path() + QLatin1Char('/'); }
    QString OptionIni(const QString& key) const
    {
        // Reads the file and not m_settings, so a match proves the value was written out. The
        // "<absent>" default shows that a refused OK stored nothing.
        return CProfileFile::ReadString(Dir() + "option.ini", "Option", key, "<absent>");
    }
    void OpenWorkspace()
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The project file
        // ends up at w/demo.tvp under Dir().
        ASSERT_EQ(m_ws.NewWorkspace("demo", Dir() + "w", false), CWorkspace::CreateResult::Created);
    }
    template <typename T> static T* Find(QWidget& parent, const char* name)
    {
        // findChild searches the whole widget tree, so pages nested in the sheet are reached too.
        // Both the type and the object name must match.
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, since ASSERT_* needs a function returning void. The name is
        // printed to show which lookup failed.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // On the indicator: a radio button takes clicks only on its indicator and label.
    static void ClickRadio(QRadioButton* radio)
    {
        // Half the height serves for both coordinates: a button 20 pixels high is clicked at (10,
        // 10), near its left edge. The height is only meaningful once the button has been laid
        // out, so its page must be showing.
        const int middle = radio->height() / 2;
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(middle, middle));
    }
    // Returns the texts in display order, so comparing the whole list also checks the order of the
    // entries.
    static QStringList ListTexts(QTreeWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            texts << list->topLevelItem(i)->text(0);
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the directory is removed last. m_ws is
    // constructed from m_settings and m_ui and has to stay below them.
    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws{m_settings, m_ui};
};

TEST_F(HardwareDialogsTest, HwBreakpointsAddedAndRemovedInTheDialogAreSavedByOk)
{
    OpenWorkspace();
    CHwBreakpointDlg dialog(m_ws, QStringLiteral("-G ZENVA21"));  // a small-page device
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "H/W BreakPoint");
    auto* list = Find<QTreeWidget>(dialog, "hwBreakpointList");
    auto* address = Find<QLineEdit>(dialog, "hwBreakpointAddress");
    auto* add = Find<QPushButton>(dialog, "hwBreakpointAdd");
    auto* idata = Find<QRadioButton>(dialog, "hwBreakpointIdata");
    EXPECT_EQ(list->headerItem()->text(0), "H/W Breakpoints");
    EXPECT_TRUE(Find<QRadioButton>(dialog, "hwBreakpointXdata")->isChecked());
    ASSERT_TRUE(idata->isVisible());

    // The first two entries go in under XDATA, which is checked at the start; IDATA is clicked
    // only before the third. Entries keep the text as typed: "16" stays "16" and does not become
    // 0x10.
    for (const char* text : {"0x8000", "16", "0x30"}) {
        address->clear();
        QTest::keyClicks(address, text);
        if (QString(text) == "0x30") {
            ClickRadio(idata);
        }
        QTest::mouseClick(add, Qt::LeftButton);
    }
    ASSERT_EQ(ListTexts(list), (QStringList{"[XDATA]0x8000", "[XDATA]16", "[IDATA]0x30"}));
    // IDATA ends at 0xFF: refused with the reason, and nothing added.
    address->clear();
    // IDATA is still chosen from the loop's last round, and 0x100 is one past the limit.
    QTest::keyClicks(address, "0x100");
    QTest::mouseClick(add, Qt::LeftButton);
    auto* refusal = Find<QLabel>(dialog, "hwBreakpointRefusal");
    EXPECT_TRUE(refusal->text().contains("IDATA")) << refusal->text().toStdString();
    EXPECT_EQ(3, list->topLevelItemCount());
    EXPECT_TRUE(DebugWindowsTest::SaveScreenshot(dialog, "hw_breakpoint_dialog"));

    // Two selected entries go, exactly those.
    list->topLevelItem(0)->setSelected(true);
    // Rows 0 and 2 are not adjacent: once row 0 is gone, the other selected entry sits at row 1,
    // so a removal that relied on the old row numbers would show up here.
    list->topLevelItem(2)->setSelected(true);
    QTest::mouseClick(Find<QPushButton>(dialog, "hwBreakpointRemove"), Qt::LeftButton);
    EXPECT_EQ(ListTexts(list), QStringList{"[XDATA]16"});

    QTest::mouseClick(Find<QPushButton>(dialog, "hwBreakpointOk"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The list is checked in the open workspace and again as read from the project. The Cancel
    // test shows that the two can differ.
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList{"[XDATA]16"});
    EXPECT_EQ(m_ws.Project().ReadHwBreakpoints(), QStringList{"[XDATA]16"});
}

TEST_F(HardwareDialogsTest, HwBreakpointIdataIsHiddenOnOtherDevicesAndCancelKeepsTheEdits)
{
    OpenWorkspace();
    CHwBreakpointDlg dialog(m_ws, QStringLiteral("-G DO80Z520"));
    dialog.show();
    // isVisible() is also false for a child of a window not yet shown, so the check means
    // something only after show().
    EXPECT_FALSE(Find<QRadioButton>(dialog, "hwBreakpointIdata")->isVisible());
    QTest::keyClicks(Find<QLineEdit>(dialog, "hwBreakpointAddress"), "0x1234");
    QTest::mouseClick(Find<QPushButton>(dialog, "hwBreakpointAdd"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(dialog, "hwBreakpointCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Add changes the workspace's list at once and Cancel does not undo it; only the project's
    // stored list stays empty.
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList{"[XDATA]0x1234"});
    EXPECT_TRUE(m_ws.Project().ReadHwBreakpoints().isEmpty());
}

TEST_F(HardwareDialogsTest, TheSheetHasThePagesOfTheDevice)
{
    const struct {
        const char* name;
        const char* device;
        QStringList pages;
    } rows[] = {
        {"emulated device", "-G DO80Z520", {"Communication", "ROM", "RAM", "Clock", "RESET"}},
        {"flash-only device", "-G VA80D590O", {"Communication"}},
        {"small-page device", "-G ORDA", {"Communication"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The device is set before the sheet is built, and each row builds a new sheet.
        m_settings.m_Device = row.device;
        CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
        EXPECT_EQ(sheet.windowTitle(), "Hardware Configuration");
        QStringList pages;
        for (int i = 0; i < sheet.Pages().count(); ++i) {
            pages << sheet.Pages().tabText(i);
        }
        EXPECT_EQ(pages, row.pages);
    }
}

TEST_F(HardwareDialogsTest, TheSheetStoresWhatTheUserChoseOnOk)
{
    OpenWorkspace();
    // Both start at the opposite of the expected result: clicking Serial must turn SERIALRADIO
    // from 1 to 0, and Target ROM must turn EMULROM from 0 to 1.
    m_settings.m_SERIALRADIO = "1";
    m_settings.m_EMULROM = "0";
    CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
    sheet.show();
    auto* ports = Find<QComboBox>(sheet, "hwPort");
    EXPECT_FALSE(ports->isVisible());  // until Serial is clicked
    ClickRadio(Find<QRadioButton>(sheet, "hwSerial"));
    EXPECT_TRUE(ports->isVisible());
    // Index 2 is the third name in the list, COM3; index 3 of the baud rates is 57600.
    ports->setCurrentIndex(2);
    Find<QComboBox>(sheet, "hwBaudRate")->setCurrentIndex(3);

    // A page has to be in front before its radio button can be clicked at a real position.
    sheet.Pages().setCurrentIndex(1);
    ClickRadio(Find<QRadioButton>(sheet, "hwTargetROM"));
    sheet.Pages().setCurrentIndex(3);
    auto* clock = Find<QComboBox>(sheet, "hwClock");
    clock->lineEdit()->selectAll();
    QTest::keyClicks(clock->lineEdit(), "11.05920");  // not a listed text: searched
    ClickRadio(Find<QRadioButton>(sheet, "hwTargetClock"));
    // The loop ends on the RESET page, so OK has to collect the choices from pages that are no
    // longer in front.
    for (int page = 0; page < sheet.Pages().count(); ++page) {
        sheet.Pages().setCurrentIndex(page);
        EXPECT_TRUE(DebugWindowsTest::SaveScreenshot(
            sheet, "hardware_configuration_" + sheet.Pages().tabText(page).toLower()));
    }

    QTest::mouseClick(Find<QPushButton>(sheet, "hardwareOk"), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"COM", "COM3"},       {"BAUDRATE", "57600"},        {"SERIALRADIO", "0"}, {"EMULROM", "1"},
        {"CLOCK", "11.05920"}, {"CLOCKFINAL", "0100E1C5C7"}, {"EMULCLOCK", "1"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(OptionIni(e.key), e.value) << e.key;
    }
    // The clock choice goes to the project file as well as to option.ini.
    EXPECT_EQ(CProfileFile::ReadString(Dir() + "w/demo.tvp", "Option", "EMULCLOCK"), "1");
}

// The port list: the COM names, then the serial devices present on this machine, then a path
// stored by hand that the machine does not list.
TEST_F(HardwareDialogsTest, ThePortListOffersTheSerialDevicesPresent)
{
    const QStringList present = SerialDevicesPresent();
    // Set before the sheet is built, so that the path is appended to the list and selected.
    m_settings.m_COM = QStringLiteral("/tmp/rariro-link");
    CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
    auto* ports = Find<QComboBox>(sheet, "hwPort");
    QStringList listed;
    for (int i = 0; i < ports->count(); ++i) {
        listed << ports->itemText(i);
    }
    EXPECT_EQ(listed, QStringList({"COM1", "COM2", "COM3", "COM4", "Simulator"}) + present +
                          QStringList{m_settings.m_COM});
    EXPECT_EQ(ports->currentText(), m_settings.m_COM);
    if (present.isEmpty()) {
        // The expectations above have already run, and a failure among them still counts as a
        // failure.
        GTEST_SKIP() << "no serial device present here: only the COM names and the path checked";
    }
}

// The port list takes a typed device path, and OK stores it as typed.
TEST_F(HardwareDialogsTest, APortPathTypedIntoTheListIsStoredOnOk)
{
    m_settings.m_COM = QStringLiteral("COM2");
    // OK checks the clock as well, so one in range is set to leave the port as the only thing
    // under test.
    m_settings.m_CLOCK = QStringLiteral("11.0592");
    CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
    sheet.show();
    auto* ports = Find<QComboBox>(sheet, "hwPort");
    ASSERT_TRUE(ports->isEditable());
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), "/tmp/by-hand/rariro52");
    QTest::mouseClick(Find<QPushButton>(sheet, "hardwareOk"), Qt::LeftButton);
    EXPECT_EQ(m_settings.m_COM, "/tmp/by-hand/rariro52");
    EXPECT_EQ(CProfileFile::ReadString(m_settings.OptionIniPath(), "Option", "COM"),
              "/tmp/by-hand/rariro52");
}

TEST_F(HardwareDialogsTest, AClockOutOfRangeKeepsTheSheetOpen)
{
    CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
    sheet.show();
    sheet.Pages().setCurrentIndex(3);
    auto* clock = Find<QComboBox>(sheet, "hwClock");
    clock->lineEdit()->selectAll();
    QTest::keyClicks(clock->lineEdit(), "31");
    QTest::mouseClick(Find<QPushButton>(sheet, "hardwareOk"), Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(m_ui.Messages(), QStringList{"Clock is out of range"});
    // A refused OK writes nothing, not even the clock it refused.
    EXPECT_EQ(OptionIni("CLOCK"), "<absent>");
    // Picking a listed clock then lets it close.
    clock->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the test emits it itself.
    emit clock->activated(0);
    QTest::mouseClick(Find<QPushButton>(sheet, "hardwareOk"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(OptionIni("CLOCK"), "1.8432");
    EXPECT_EQ(OptionIni("CLOCKFINAL"), "0406350487");
}

// The first OK of a new installation refuses its clock while the Communication page shows: the
// Clock page comes into view before the reason, its field ready for typing.
TEST_F(HardwareDialogsTest, AClockRefusedFromAnotherPageBringsTheClockPageIntoView)
{
    CHardwareConfigurationSheet sheet(m_settings, m_ws, m_ui);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* clock = Find<QComboBox>(sheet, "hwClock");
    clock->setEditText("31");
    // setEditText() does not emit textEdited() either; the signal makes the text count as typed.
    emit clock->lineEdit()->textEdited("31");
    sheet.Pages().setCurrentIndex(0);
    ASSERT_EQ(sheet.Pages().currentWidget()->objectName(), "hwCommunicationPage");
    QString pageAtMessage;
    // The sink notes which page is in front at the moment the message is raised. The check after
    // the click could not tell whether the page changed before or after it.
    m_ui.SetErrorSink([&](const QString&) {
        pageAtMessage = sheet.Pages().currentWidget()->objectName();
    });
    QTest::mouseClick(Find<QPushButton>(sheet, "hardwareOk"), Qt::LeftButton);
    EXPECT_EQ(m_ui.Messages(), QStringList{"Clock is out of range"});
    EXPECT_EQ(pageAtMessage, "hwClockPage");
    EXPECT_EQ(sheet.Pages().currentWidget()->objectName(), "hwClockPage");
    EXPECT_TRUE(sheet.isVisible());
}

}  // namespace
