// The dialog's controls, files, choices and boxes, without long operations.
#include "KelvasparDlgFixture.h"

#include "isp/TextDumpFormat.h"
#include "writer/gui/CAboutDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QTabWidget>

namespace {

// The row counts and addresses follow from 16 bytes a row. The default device shows 0x1C00 / 16 +
// 0x400 / 16 = 448 + 64 = 512 rows, while row 0x1BF starts at 0x1BF * 16 = 0x1BF0 and is the last
// one before 0x1C00. An erased byte reads FF and prints as a dot in the text column.
TEST_F(KelvasparDlgTest, StartsWithTheProfileDefaultsAndAnEmptyImage)
{
    EXPECT_EQ(m_dlg->windowTitle(), "Kelvaspar for Rariro52");
    EXPECT_EQ(Combo("1079")->currentText(), "ZENVA2.1");
    EXPECT_EQ(Combo("1006")->currentText(), "57600");
    EXPECT_TRUE(Find<QRadioButton>("1043")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("1044")->isVisible());
    EXPECT_TRUE(Edit("1008")->text().isEmpty());
    EXPECT_EQ(Find<QProgressBar>("1045")->maximum(), 1000);
    EXPECT_EQ(m_dlg->HexView()->RowCount(), 0x1C00 / 16 + 0x400 / 16);
    EXPECT_EQ(HexRow(0x1BF),
              "1BF0  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF  ................");
    // Controls are looked up by object name, here and in the tests below, so renaming one in the
    // dialog breaks these tests even if its caption stays the same.
    for (const char* id : {"1003", "1001", "1080", "1042", "1022", "1040", "1039", "1041", "1062",
                           "1055", "1053", "1056", "About"}) {
        EXPECT_NE(Button(id), nullptr) << id;
    }
}

TEST_F(KelvasparDlgTest, OpenShowsAHexFileAndATextDumpInTheHexView)
{
    // Four bytes at 0x120 land at the start of row 0x120 / 16 = 0x12. 0x41 and 0x42 print as A and
    // B. 0x00, 0xC3 and the twelve untouched FF bytes print as dots, which makes the fourteen dots
    // after AB.
    m_nextFile = HexFile("image.hex", 0x120, {0x41, 0x42, 0x00, 0xC3});
    Click("1001");
    EXPECT_EQ(Edit("1008")->text(), m_nextFile);
    EXPECT_EQ(m_dlg->windowTitle(), "Kelvaspar for Rariro52 - " + m_nextFile);
    EXPECT_TRUE(HexRow(0x12).startsWith("0120  41 42 00 C3 FF")) << HexRow(0x12).toStdString();
    EXPECT_TRUE(HexRow(0x12).endsWith("AB..............")) << HexRow(0x12).toStdString();

    // A text dump loads into an erased buffer, its line of zeros included: nothing of the
    // previous file stays.
    std::vector<std::uint8_t> dump(48, 0x5A);
    // The 48 bytes fill rows 0 to 2 and the zeros are exactly row 1. A loader that took a line of
    // zeros for an empty one would leave FF there, and the check on row 1 would catch it.
    std::fill(dump.begin() + 16, dump.begin() + 32, 0x00);
    m_nextFile = m_dir.filePath("image.bin");
    ASSERT_TRUE(KorvanTest::WriteFile(m_nextFile, FormatTextDump(dump)));
    Click("1001");
    EXPECT_EQ(Edit("1008")->text(), m_nextFile);
    EXPECT_TRUE(HexRow(0).startsWith("0000  5A 5A"));
    EXPECT_TRUE(HexRow(1).startsWith("0010  00 00"));
    EXPECT_TRUE(HexRow(0x12).startsWith("0120  FF FF FF FF")) << "the previous file stayed";
    EXPECT_TRUE(m_shown.isEmpty());

    // An empty name stands for a dismissed file chooser. The dump loaded before must still be in
    // row 0 afterwards.
    m_nextFile.clear();  // Cancel
    Click("1001");
    EXPECT_TRUE(HexRow(0).startsWith("0000  5A 5A"));
}

TEST_F(KelvasparDlgTest, AFileOutsideTheMemoryResetsTheDialog)
{
    // The first file fits and puts 0x11 at the start of row 1. Without it, the FF expected there
    // at the end would prove nothing, as an image that was never loaded reads the same.
    m_nextFile = HexFile("image.hex", 0x10, {0x11});
    Click("1001");
    // 0x2000 lies above 0x1BFF, the last code address of the default device. One box is expected,
    // and its text is compared letter for letter, so a change of wording in the dialog has to be
    // made here as well.
    m_nextFile = HexFile("far.hex", 0x2000, {0x01});
    Click("1001");
    EXPECT_EQ(m_shown, QStringList{"Adderss Range must fit to 0x0000~0x1BFF."});
    EXPECT_TRUE(Edit("1008")->text().isEmpty());
    EXPECT_EQ(m_dlg->windowTitle(), "Kelvaspar for Rariro52");
    EXPECT_TRUE(HexRow(1).startsWith("0010  FF"));
}

TEST_F(KelvasparDlgTest, TheMemoryModeAndDeviceChooseWhatTheHexViewShows)
{
    // In this mode the view holds the 0x400 bytes from 0x1C00 alone, so row 0 is labelled 1C00 and
    // there are 0x400 / 16 = 64 rows.
    QTest::mouseClick(Find<QRadioButton>("1044"), Qt::LeftButton);
    EXPECT_TRUE(Find<QRadioButton>("1044")->isChecked());
    EXPECT_TRUE(HexRow(0).startsWith("1C00  FF"));
    EXPECT_EQ(m_dlg->HexView()->RowCount(), 0x400 / 16);

    // ZENVA1.1 has no EEPROM: the radio goes, code mode comes back, and the spot is dead.
    Combo("1079")->setCurrentIndex(0);
    // The hidden radio keeps its geometry, so the click can be sent to its parent at the place
    // where the button used to be. The code radio must stay checked, and the view now covers
    // 0x2000 / 16 = 512 rows from address 0.
    QRadioButton* eeprom = Find<QRadioButton>("1044");
    EXPECT_FALSE(eeprom->isVisible());
    EXPECT_TRUE(Find<QRadioButton>("1043")->isChecked());
    QTest::mouseClick(eeprom->parentWidget(), Qt::LeftButton, {}, eeprom->geometry().center());
    EXPECT_TRUE(Find<QRadioButton>("1043")->isChecked());
    EXPECT_EQ(m_dlg->HexView()->RowCount(), 0x2000 / 16);
    EXPECT_TRUE(HexRow(0).startsWith("0000  FF"));
}

TEST_F(KelvasparDlgTest, APortPathTypedAndLeftIsTheOneUsed)
{
    QComboBox* port = Combo("1005");
    // Selecting the whole text first makes the typed path replace the current entry instead of
    // being added to it.
    port->setFocus();
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), m_dir.filePath("no-such-port"));
    QTest::keyClick(port->lineEdit(), Qt::Key_Tab);  // focus leaves without Enter
    EXPECT_EQ(port->currentText(), m_dir.filePath("no-such-port"));
    Click("1042");
    // The size is asserted, not just expected, because the next lines index both messages and
    // would read past the end of a shorter list. The general message comes first, then the one
    // that names the path.
    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_EQ(m_shown[0], "The initialization of COM port was failed!!!");
    EXPECT_TRUE(m_shown[1].startsWith(m_dir.filePath("no-such-port") + ": no such device"));
    EXPECT_FALSE(m_dlg->RefreshTimerActive());
}

// The port list offers Simulator, and the title then says the target is simulated; a typed
// path is offered again by the next start.
TEST_F(KelvasparDlgTest, SimulatorIsOfferedAndATypedPathComesBack)
{
    QComboBox* port = Combo("1005");
    ASSERT_GE(port->findText("Simulator"), 0);
    // The suffix in the title follows the selected port. It has to disappear again once a typed
    // path replaces the Simulator entry, which is checked below.
    port->setCurrentIndex(port->findText("Simulator"));
    EXPECT_EQ(m_dlg->windowTitle(), "Kelvaspar for Rariro52 [simulated target]");

    port->setFocus();
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), m_dir.filePath("by-hand"));
    QTest::keyClick(port->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(m_dlg->windowTitle(), "Kelvaspar for Rariro52");
    // The first dialog is destroyed before the second one is built on the same profile, so what
    // the second shows comes from the stored settings. The new objects are declared in the order
    // they depend on each other; C++ destroys them in reverse, so the dialog goes before the app
    // and the ui it was given.
    m_dlg.reset();
    CKelvasparUi ui;
    ui.SetPresenter([](const QString&) {});
    CIspSerialPort serial(ui);
    CKelvasparApp app(ui, serial, CKelvasparProfile(ProfilePath()), CFlashTiming::Unpaused());
    CKelvasparDlg next(app, ui);
    EXPECT_EQ(next.findChild<QComboBox*>("1005")->currentText(), m_dir.filePath("by-hand"));
}

TEST_F(KelvasparDlgTest, ChoicesPersistInTheProfileAndComeBackAtTheNextStart)
{
    // The choices differ from the defaults checked in the first test: 57600, ZENVA2.1 and the code
    // radio. A profile that was never written could therefore not pass the checks on the next
    // start.
    Combo("1006")->setCurrentIndex(4);  // 115200
    Combo("1079")->setCurrentIndex(1);  // ZENVA2.0
    QTest::mouseClick(Find<QRadioButton>("1044"), Qt::LeftButton);
    Combo("1005")->setCurrentIndex(2);  // COM3

    Click("1056");
    CSettingDlg* settings = m_dlg->SettingDialog();
    ASSERT_NE(settings, nullptr);
    settings->findChild<QCheckBox*>("1059")->setChecked(false);  // Erase
    settings->findChild<QCheckBox*>("1060")->setChecked(true);   // Verify
    settings->findChild<QComboBox*>("1075")->setCurrentIndex(3);
    QTest::mouseClick(settings->findChild<QPushButton*>("OK"), Qt::LeftButton);
    // Closing is finished in the event loop, so the test waits until the dialog has let go of its
    // settings window before it reads the profile.
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_dlg->SettingDialog() == nullptr; }));

    // The file is read through a separate QSettings, which checks the stored keys and numbers
    // themselves. Combo boxes are stored by index and not by text, so reordering their entries
    // would change the meaning of existing profiles.
    QSettings ini(ProfilePath(), QSettings::IniFormat);
    ini.beginGroup("CKelvasparDlg");
    EXPECT_EQ(ini.value("BaudRate").toInt(), 4);
    EXPECT_EQ(ini.value("DeviceBox").toInt(), 1);
    EXPECT_EQ(ini.value("CodeRadio").toInt(), 0);
    EXPECT_EQ(ini.value("ComPortBox").toInt(), 2);
    EXPECT_EQ(ini.value("Erase").toInt(), 0);
    EXPECT_EQ(ini.value("Verify").toInt(), 1);
    EXPECT_EQ(ini.value("LockBitLevel").toInt(), 3);

    // The next start: another app and dialog on the same profile.
    m_dlg.reset();
    CKelvasparUi ui;
    ui.SetPresenter([](const QString&) {});
    CIspSerialPort port(ui);
    CKelvasparApp app(ui, port, CKelvasparProfile(ProfilePath()), CFlashTiming::Unpaused());
    CKelvasparDlg next(app, ui);
    EXPECT_EQ(next.findChild<QComboBox*>("1006")->currentText(), "115200");
    EXPECT_EQ(next.findChild<QComboBox*>("1079")->currentText(), "ZENVA2.0");
    EXPECT_EQ(next.findChild<QComboBox*>("1005")->currentText(), "COM3");
    EXPECT_TRUE(next.findChild<QRadioButton*>("1044")->isChecked());
    // Both choices must have come back for this row to appear: the EEPROM view of ZENVA2.0 starts
    // at F800, while that of the default device starts at 1C00.
    EXPECT_TRUE(next.HexView()->RowText(0).startsWith("F800  FF"));
    next.OpenSettingDialog();
    ASSERT_NE(next.SettingDialog(), nullptr);
    EXPECT_FALSE(next.SettingDialog()->findChild<QCheckBox*>("1059")->isChecked());
    EXPECT_TRUE(next.SettingDialog()->findChild<QCheckBox*>("1060")->isChecked());
    EXPECT_EQ(next.SettingDialog()->findChild<QComboBox*>("1075")->currentText(), "level 3");
}

TEST_F(KelvasparDlgTest, CancelledSettingsStoreNothing)
{
    Click("1056");
    CSettingDlg* settings = m_dlg->SettingDialog();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Sheet()->count(), 4);
    EXPECT_EQ(settings->findChild<QLineEdit*>("1066")->text(), "FF FF 10 27 00 FF FF FF ");
    EXPECT_EQ(settings->findChild<QLineEdit*>("1048")->text(), "$isp_reset#OK");
    // Picking a preset in 1046 fills the text field 1048 at once. This, like the check box below,
    // is an edit that Cancel has to throw away.
    settings->findChild<QComboBox*>("1046")->setCurrentIndex(23);
    EXPECT_EQ(settings->findChild<QLineEdit*>("1048")->text(), "+$get_status#OK");
    settings->findChild<QCheckBox*>("1061")->setChecked(true);
    QTest::mouseClick(settings->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_dlg->SettingDialog() == nullptr; }));
    EXPECT_FALSE(m_app.OpenSettings().switches.lock);
    // The absent key is the stricter check. Had Cancel written the old value back, the switch
    // would still read false, but the key would exist.
    EXPECT_FALSE(QSettings(ProfilePath(), QSettings::IniFormat).contains("CKelvasparDlg/Lock"));
}

TEST_F(KelvasparDlgTest, TheAboutButtonShowsTheInfoBox)
{
    Click("About");
    CAboutDlg* about = nullptr;
    // The box is searched for again on each poll, as it may not exist yet right after the click.
    // The pointer is captured by reference so that the checks below can use it.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] {
        about = m_dlg->findChild<CAboutDlg*>("100");
        return about != nullptr && about->isVisible();
    }));
    EXPECT_EQ(about->windowTitle(), "Kelvaspar Info");
    EXPECT_EQ(about->findChild<QLabel*>("AboutText")->text(), "Kelvaspar ver " KORVAN_TEST_VERSION);
    EXPECT_FALSE(about->findChild<QLabel*>("AboutIcon")->pixmap().isNull());
    // The box is closed here so that it is not still open when the fixture tears the dialog down.
    about->accept();
}

}  // namespace

namespace {

// Each button has its own Alt key: "&auto" and the About button shared Alt+A, which then only
// moved the focus between them.
TEST_F(KelvasparDlgTest, NoTwoButtonsShareAMnemonic)
{
    QStringList keys;
    for (const QPushButton* button : m_dlg->findChildren<QPushButton*>()) {
        const QString text = button->text();
        const qsizetype amp = text.indexOf(u'&');
        // A caption without an ampersand, or with one as its last character, has no key to
        // collect. Lower case makes "&A" and "&a" count as the same key, as Alt does not tell them
        // apart.
        if (amp >= 0 && amp + 1 < text.size()) {
            keys << text.mid(amp + 1, 1).toLower();
        }
    }
    // A set drops duplicates, so the sizes differ as soon as two buttons share a key: a, o, a
    // gives 3 against 2. The joined list in the message shows which one is repeated.
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(u' ').toStdString();
}

}  // namespace
