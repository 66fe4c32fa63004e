// The operation buttons and the setting pages against the simulated writer.
#include "KelvasparDlgFixture.h"

#include "isp/IspCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

namespace {

TEST_F(KelvasparDlgTest, WriteVerifyAndReadBackThroughTheButtons)
{
    // No image is loaded yet, so the click ends in a message and starts no operation; the refresh
    // timer must stay off.
    Click("1040");
    EXPECT_EQ(m_shown, QStringList{"Please select a binary file."});
    EXPECT_FALSE(m_dlg->RefreshTimerActive());

    // 0x150 bytes from 0x100 end at 0x24F, so the start address must be carried through writing,
    // verifying and reading.
    const std::vector<std::uint8_t> bytes = Pattern(0x150);
    m_nextFile = HexFile("image.hex", 0x100, bytes);
    Click("1001");
    Click("1040");
    EXPECT_TRUE(m_dlg->RefreshTimerActive()) << "timer 1 runs while the operation does";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Write code success !");
    EXPECT_EQ(Progress(), 0);
    EXPECT_FALSE(m_port.IsOpen());

    Click("1039");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Verify success !");

    Click("1003");  // New: the view shows a blank image again
    // With the view blank, bytes that appear in it later can only come from the chip.
    EXPECT_TRUE(HexRow(0x10).startsWith("0100  FF FF"));
    Click("1041");
    ASSERT_TRUE(WaitIdle());
    // The view may be filled after the operation has ended, so its text is waited for separately.
    // The first pattern byte is 7, so the row cannot still begin with FF.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return !HexRow(0x10).startsWith("0100  FF FF"); }));
    EXPECT_EQ(m_dlg->HexView()->Source()->ByteAt(0x100), bytes[0]);
    EXPECT_EQ(m_dlg->HexView()->Source()->ByteAt(0x24F), bytes[0x14F]);
    // The one message is the refusal at the start; success is reported in the status line only.
    EXPECT_EQ(m_shown.size(), 1) << m_shown.join(" | ").toStdString();
}

TEST_F(KelvasparDlgTest, AutoRunsTheStepsOfTheAutoConfigPageAndLocks)
{
    Click("1056");
    CSettingDlg* settings = m_dlg->SettingDialog();
    ASSERT_NE(settings, nullptr);
    // Erase and write are already on in the profile's defaults, so ticking these two gives erase,
    // write, verify and lock.
    settings->findChild<QCheckBox*>("1060")->setChecked(true);  // Verify
    settings->findChild<QCheckBox*>("1061")->setChecked(true);  // Lock
    settings->findChild<QComboBox*>("1075")->setCurrentIndex(2);
    // OK has to be clicked before Auto is started, since the run takes its steps from the accepted
    // settings.
    QTest::mouseClick(settings->findChild<QPushButton*>("OK"), Qt::LeftButton);

    const std::vector<std::uint8_t> bytes = Pattern(0x40, 3);
    m_nextFile = HexFile("image.hex", 0, bytes);
    Click("1001");
    Click("1055");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "automatic procedure success!");
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(" | ").toStdString();

    // The simulator is stopped before its chip is inspected, so nothing is still working on it.
    m_sim.Stop();
    EXPECT_EQ(m_sim.Chip().Peek(0x3F), bytes[0x3F]);
    // The third entry of the level list is level 2; the chip must hold the byte that IspCommand
    // gives for that level.
    EXPECT_EQ(m_sim.Chip().LockByte(), *IspCommand::LockValue(2));
}

TEST_F(KelvasparDlgTest, EraseBlankCheckAndLockButtons)
{
    Click("1042");
    // Waiting between clicks is essential: an operation clicked while another is running is
    // refused, and the next status check would then see the old text.
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Status().endsWith(" ==> Erase Success!")) << Status().toStdString();
    Click("1022");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Blank test success !");
    Click("1062");  // level 0 from the profile
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Status().endsWith(" ==> Lock Success!")) << Status().toStdString();
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(" | ").toStdString();
}

TEST_F(KelvasparDlgTest, SetDeviceToTheDeviceTheWriterHolds)
{
    // Neither side is given a device here: the dialog's default choice matches the simulator's, so
    // the click reports that the device is already set.
    Click("1080");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_shown, QStringList{"Aleady Rariro is set to ZENVA2.1!"});
}

TEST_F(KelvasparDlgTest, InformationBlockWrittenAndReadOnItsPage)
{
    Click("1056");
    CSettingDlg* settings = m_dlg->SettingDialog();
    ASSERT_NE(settings, nullptr);
    settings->Sheet()->setCurrentIndex(2);
    QLineEdit* row0000 = settings->findChild<QLineEdit*>("1066");
    QLineEdit* row0008 = settings->findChild<QLineEdit*>("1068");
    row0008->setText("01 02 03 04 05 06 07 08 ");
    QTest::mouseClick(settings->findChild<QPushButton*>("1067"), Qt::LeftButton);
    // The message is awaited first, then the end of the operation, because the read below would be
    // refused while the writer is still busy.
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_shown.size() == 1; }));
    EXPECT_EQ(m_shown, QStringList{"write finish!"});
    ASSERT_TRUE(WaitIdle());

    // Placeholders that a read cannot produce, so any other text proves that the fields were
    // filled from the device.
    row0000->setText("?");
    row0008->setText("?");
    QTest::mouseClick(settings->findChild<QPushButton*>("1051"), Qt::LeftButton);
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return row0008->text() != "?"; }, 30000))
        << m_shown.join(u'|').toStdString();
    EXPECT_EQ(row0008->text(), "01 02 03 04 05 06 07 08 ");
    // This row was not edited, and reads back as the default listed for devices other than 1.
    EXPECT_EQ(row0000->text(), "FF FF 10 27 00 FF FF FF ");
    // The field can change before the message is recorded, so each has its own wait.
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_shown.size() == 2; }));
    EXPECT_EQ(m_shown.last(), "read finish!");
}

TEST_F(KelvasparDlgTest, UserDefinedCommandShowsTheWholeReplyAndEndsTimerZero)
{
    Click("1056");
    CSettingDlg* settings = m_dlg->SettingDialog();
    ASSERT_NE(settings, nullptr);
    settings->Sheet()->setCurrentIndex(1);
    QLineEdit* command = settings->findChild<QLineEdit*>("1048");
    command->setText("$get_status#OK");
    QTest::mouseClick(settings->findChild<QPushButton*>("1047"), Qt::LeftButton);
    // Checked straight after the click, before events are processed again: the command must have
    // started and the reply timer must be running by the time the click returns.
    EXPECT_EQ(m_app.OperationName(), "UserDefine");
    EXPECT_TRUE(m_dlg->ReplyTimerActive());
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return !m_shown.isEmpty(); }));
    EXPECT_EQ(m_shown, QStringList{"$03#OK"});
    // The timer must already be off once the reply has been shown, and the port closed, with no
    // further wait.
    EXPECT_FALSE(m_dlg->ReplyTimerActive());
    EXPECT_FALSE(m_port.IsOpen());
}

// A worker's message waits for its answer: the worker is still busy (and the port open) while
// the box is up, and goes on only once OK is clicked. The box here is the real one.
TEST_F(KelvasparDlgTest, AWorkersMessageBoxHoldsTheWorkerUntilAnswered)
{
    // Removing the fixture's recorder brings back the real message box, so m_shown plays no part
    // here.
    m_ui.SetPresenter({});
    m_nextFile = HexFile("image.hex", 0x100, {0x12});  // the blank chip holds 0xFF there
    Click("1001");

    QString text;
    bool busyWhileShown = false;
    bool portOpenWhileShown = false;
    // The box blocks in its own event loop, so the test cannot click OK in sequence. A timer still
    // fires inside that loop and answers from there.
    QTimer answer;
    answer.setInterval(50);
    int ticksWithBox = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box appears, or with some other modal window in front, are ignored.
        if (box == nullptr || box->objectName() != "MessageBox") {
            return;
        }
        // Leave it up a few ticks: the worker must not move on by itself.
        if (++ticksWithBox < 4) {
            return;
        }
        text = box->text();
        // Sampled before the click, since clicking OK releases the worker and both values may
        // change at once.
        busyWhileShown = m_app.State().busy;
        portOpenWhileShown = m_port.IsOpen();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start();
    Click("1039");
    ASSERT_TRUE(WaitIdle(20000));
    // buff is the byte from the file and data the byte read from the chip.
    EXPECT_EQ(text, "verify fail at address[0x100],buff[0x12]!=data[0xff]");
    EXPECT_TRUE(busyWhileShown);
    EXPECT_TRUE(portOpenWhileShown);
    EXPECT_FALSE(m_port.IsOpen());
}

}  // namespace
