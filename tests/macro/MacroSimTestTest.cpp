// The SimTest command against the real rariro-sim: the program's serial output becomes the
// command's log lines and the test case's output in the JUnit report; its exit status decides.

#include "HexRecord.h"
#include "MacroEngineFixture.h"
#include "macro/JUnitReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

using KorvanTest::HexRecord;

// Sends the text in serial mode 0 (8 cycles a byte), writes the status to FFFF, then idles.
std::string ReportingProgram(const std::string& text, uint8_t status)
{
    // Three bytes here, eight for each character and eight at the end: 18 characters give 3 + 144
    // + 8 = 155 bytes.
    std::vector<uint8_t> code{0x75, 0x98, 0x00};  // MOV SCON,#0
    for (char c : text) {
        // The jump offset FD is -3, the length of JNB itself, so it repeats until the byte is
        // sent. TI is not cleared by the hardware; without the CLR the next wait would fall
        // through at once.
        code.insert(code.end(), {0x75, 0x99, uint8_t(c),  // MOV SBUF,#c
                                 0x30, 0x99, 0xFD,        // JNB TI,$
                                 0xC2, 0x99});            // CLR TI
    }
    // The offset FE is -2, which makes SJMP jump to itself, so the processor does not run on into
    // memory behind the program.
    code.insert(code.end(), {0x90, 0xFF, 0xFF,  // MOV DPTR,#FFFFh
                             0x74, status,      // MOV A,#status
                             0xF0,              // MOVX @DPTR,A
                             0x80, 0xFE});      // SJMP $
    std::string hex;
    // Records hold at most 16 bytes; 155 bytes make nine full ones and a last one of 11.
    for (size_t at = 0; at < code.size(); at += 16) {
        const size_t n = std::min<size_t>(16, code.size() - at);
        hex += HexRecord(uint16_t(at), std::vector<uint8_t>(code.begin() + long(at),
                                                            code.begin() + long(at + n)));
    }
    return hex + KorvanTest::kHexEnd;
}

// Replaces the fixture's engine by one that starts the real simulator.
class MacroSimTestTest : public MacroEngineFixture {
protected:
    // No clock is set, unlike in the base fixture, whose fake time stands still unless a test
    // moves it, while the child process runs in real time. The observer belongs to the engine, so
    // the new one needs it set again.
    MacroSimTestTest()
    {
        MacroEngineEnvironment environment;
        environment.logPath = LogPath();
        environment.simulatorPath = QStringLiteral(KORVAN_BIN_DIR "/rariro-sim");
        m_engine = std::make_unique<CMacroEngine>(m_host, m_ui, environment);
        m_engine->SetObserver(&m_recorder);
    }

    // Writes the image under one fixed name, so a later call replaces the earlier image.
    void UseImage(const std::string& hex)
    {
        m_host.testImage = Path("test.hex");
        ASSERT_TRUE(KorvanTest::WriteFile(m_host.testImage, QByteArray::fromStdString(hex)));
    }

    // Ticks, with the events the child's end needs, until the macro ends.
    void RunToEnd()
    {
        // Real time, as the limit of 60 s has to end the loop even if the child hangs. The short
        // sleep keeps the loop from spinning.
        QElapsedTimer timer;
        timer.start();
        while (m_engine->Running() && timer.elapsed() < 60000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
            m_engine->Tick();
        }
        ASSERT_FALSE(m_engine->Running());
    }

    // The reference points into the recorder, so it holds only until the run is reset or another
    // macro is started.
    const MacroOutcome& OnlyOutcome()
    {
        EXPECT_EQ(m_recorder.run.outcomes.size(), 1u);
        return m_recorder.run.outcomes.front();
    }
};

// The log lines are the command, then one line for each line of serial output, then the exit
// status. The newline at the end of the output adds no empty line.
TEST_F(MacroSimTestTest, PassingProgramGivesItsOutputAsTheTestCaseOutput)
{
    UseImage(ReportingProgram("PASS one\nPASS two\n", 0));
    ASSERT_TRUE(StartText("SimTest"));
    RunToEnd();
    const MacroOutcome& outcome = OnlyOutcome();
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.logLines, (QStringList{"MACRO : SimTest\n", "MACRO : SimTest : PASS one\n",
                                             "MACRO : SimTest : PASS two\n",
                                             "MACRO : SimTest : exit status 0\n"}));
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::Completed);
    const QString report = JUnitReportText("unit", m_recorder.run);
    EXPECT_TRUE(report.contains("MACRO : SimTest : PASS two")) << report.toStdString();
    EXPECT_FALSE(report.contains("<failure")) << report.toStdString();
}

TEST_F(MacroSimTestTest, StatusOtherThanZeroFailsTheCommand)
{
    // The rows fail in different ways: by the program's own status, by a time-out, by arguments
    // that cannot be read and by a missing image.
    struct CCase {
        std::string hex;  // empty: no image
        QString command;
        QString ending;
    };
    // The second program writes its 0 to FFFF while the command names FFFE, so the status is not
    // seen and the run ends by time-out with 124.
    const CCase cases[] = {
        {ReportingProgram("FAIL two\n", 3), "SimTest", "exit status 3"},
        {ReportingProgram("", 0), "SimTest,FFFE,2000", "exit status 124 (rariro-sim: time-out"},
        {ReportingProgram("", 0), "SimTest,xyz", "bad SimTest arguments"},
        {"", "SimTest", "no image to run"},
    };
    for (const CCase& c : cases) {
        // OnlyOutcome expects exactly one outcome, so those of the row before must go.
        m_recorder.run = MacroRun{};
        // Otherwise the last row would find the image of the row before it.
        m_host.testImage.clear();
        if (!c.hex.empty()) {
            UseImage(c.hex);
        }
        ASSERT_TRUE(StartText(c.command));
        RunToEnd();
        const MacroOutcome& outcome = OnlyOutcome();
        const std::string what = c.command.toStdString() + ": " + outcome.logLines.join("").toStdString();
        EXPECT_FALSE(outcome.success) << what;
        EXPECT_EQ(outcome.error, "MACRO : SIMTEST_ERROR \n") << what;
        // The prefix is part of the search, so the ending must begin the text of a log line; what
        // follows it is left open, as in the time-out row.
        EXPECT_TRUE(outcome.logLines.join("").contains("MACRO : SimTest : " + c.ending)) << what;
        EXPECT_TRUE(JUnitReportText("unit", m_recorder.run).contains("<failure")) << what;
    }
}

}  // namespace
