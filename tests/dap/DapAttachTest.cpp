// `brisolt --dap` attaching to a target that already runs: a first adapter launches a program on
// rariro-sim, leaves it running and is killed; a second attaches, stops the target where it is,
// reads its values, breaks and continues, and leaves it running when it disconnects; a third
// finds it still running and disconnects while it runs with a breakpoint set; a fourth finds it
// running freely. Nothing is downloaded or reset again, as the simulator's own traffic log shows.
#include "DapClient.h"
#include "DapTestSupport.h"
#include "TestEnvironment.h"
#include "support/link/OrdinaryUserRun.h"
#include "support/link/SimulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using DapTest::Body;
using DapTest::CDapClient;

const QString kProgram = QStringLiteral(KORVAN_FIXTURES "/dap/running_loop.c");

// The simulator's traffic log as two byte streams: what it received, and both directions in
// order with \x01 before received and \x02 before sent bytes.
struct SimTraffic {
    QByteArray received;
    QByteArray both;
};

SimTraffic ReadSimTraffic(const QString& path)
{
    SimTraffic traffic;
    char last = 0;
    for (const QByteArray& line : KorvanTest::ReadFile(path).split('\n')) {
        // "%10.3f %-5s text"
        const QByteArray direction = line.mid(11, 5).trimmed();
        const QByteArray text = line.mid(17);
        const char mark = direction == "RX" ? '\x01' : direction == "TX" ? '\x02' : 0;
        if (mark == 0) {
            continue;
        }
        if (mark != last) {
            traffic.both += mark;
            last = mark;
        }
        traffic.both += text;
        if (mark == '\x01') {
            traffic.received += text;
        }
    }
    return traffic;
}

class DapAttachTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.Start({"--device", "ZENVA21", "--log", SimLog()}))
            << m_sim.Output().toStdString();
        const QString error =
            DapTest::PrepareWorkspace(m_project, kProgram, "loop", SystemDir(), m_sim.LinkPath());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QString SystemDir() const { return m_dir.filePath("system"); }
    QString SimLog() const { return m_dir.filePath("sim.log"); }
    QString Workspace() const { return m_project + "loop.tvp"; }
    QString Source() const { return m_project + "loop.c"; }
    static int Line(const char* marker) { return DapTest::MarkedLine(kProgram, marker); }

    // The adapter has sent "continue" and the emulator has confirmed the run.
    bool RunConfirmed() const
    {
        const QByteArray both = ReadSimTraffic(SimLog()).both;
        const qsizetype go = both.lastIndexOf("+$c#63");
        return go >= 0 && both.indexOf("\x02+$OK#", go) > go;
    }

    // Initialize, attach to the workspace's program, configurationDone: the stopped body.
    static QJsonObject Attach(CDapClient& client, const QString& workspace)
    {
        if (!client.Request("initialize", {{"adapterID", "korvan-8051"}})
                 .value("success")
                 .toBool() ||
            !client.Request("attach", {{"workspace", workspace}}).value("success").toBool() ||
            client.Event("initialized").isEmpty() ||
            !client.Request("configurationDone").value("success").toBool()) {
            return {};
        }
        return Body(client.Event("stopped", 30000));
    }
    // The value of a global integer as the watch shows it ("123 (0x7b)").
    static qint64 Value(CDapClient& client, const QString& name)
    {
        const QString shown =
            Body(client.Request("evaluate", {{"expression", name}, {"context", "watch"}}))
                .value("result")
                .toString();
        bool ok = false;
        const qint64 value = shown.section(u' ', 0, 0).toLongLong(&ok);
        return ok ? value : -1;
    }
    int TopLine(CDapClient& client)
    {
        return DapTest::Frames(client).at(0).toObject().value("line").toInt();
    }
    // A line the running program can be stopped on: the loop's or the function's it calls.
    bool InTheLoop(int line) const
    {
        return (line >= Line("/* loop call */") && line <= Line("/* loop end */")) ||
               (line >= Line("/* tick entry */") && line <= Line("/* tick end */"));
    }

    LinkTest::CSimulatorProcess m_sim;
    QTemporaryDir m_dir;
    QString m_project = m_dir.filePath("loop") + u'/';
};

TEST_F(DapAttachTest, AttachStopsTheRunningProgramAndDisconnectLeavesItRunning)
{
    {
        SCOPED_TRACE("a first adapter launches the program, marks its RAM and is killed running");
        CDapClient first;
        ASSERT_TRUE(first.Start({"--dap"}, SystemDir()));
        ASSERT_TRUE(first.Request("initialize").value("success").toBool());
        ASSERT_TRUE(first
                        .Request("launch",
                                 {{"workspace", Workspace()},
                                  {"build", true},
                                  {"port", m_sim.LinkPath()}},
                                 120000)
                        .value("success")
                        .toBool())
            << first.Output().toStdString();
        DapTest::SetBreakpoints(first, Source(), {Line("/* loop end */")});
        ASSERT_TRUE(first.Request("configurationDone").value("success").toBool());
        ASSERT_EQ(u"breakpoint", Body(first.Event("stopped", 30000)).value("reason").toString())
            << first.Output().toStdString();
        // The start-up code clears this byte: it keeps its value only if nothing starts again.
        EXPECT_EQ(u"90 'Z' (0x5a)",
                  Body(first.Request("setVariable", {{"variablesReference",
                                                      DapTest::ScopeReference(first, "Globals")},
                                                     {"name", "survivor"},
                                                     {"value", "90"}}))
                      .value("value")
                      .toString());
        DapTest::SetBreakpoints(first, Source(), {});
        ASSERT_TRUE(first.Request("continue", {{"threadId", 1}}).value("success").toBool());
        ASSERT_TRUE(KorvanTest::WaitUntil([&] { return RunConfirmed(); }, 20000));
        ASSERT_TRUE(first.Kill());
    }

    qint64 ticksAtDisconnect = -1;
    {
        SCOPED_TRACE("a second adapter attaches, breaks, continues and disconnects");
        CDapClient second;
        ASSERT_TRUE(second.Start({"--dap"}, SystemDir()));
        const QJsonObject stopped = Attach(second, Workspace());
        ASSERT_EQ(u"pause", stopped.value("reason").toString()) << second.Output().toStdString();
        const QJsonArray frames = DapTest::Frames(second);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(InTheLoop(frames[0].toObject().value("line").toInt()))
            << QJsonDocument(frames).toJson().constData();
        EXPECT_EQ(Source(),
                  frames[0].toObject().value("source").toObject().value("path").toString());
        const qint64 ticksAtAttach = Value(second, "ticks");
        EXPECT_GT(ticksAtAttach, 0);
        EXPECT_EQ(90, Value(second, "survivor"));

        const QJsonArray set = DapTest::SetBreakpoints(second, Source(), {Line("/* tick body */")});
        ASSERT_EQ(1, set.size());
        EXPECT_TRUE(set[0].toObject().value("verified").toBool());
        ASSERT_TRUE(second.Request("continue", {{"threadId", 1}}).value("success").toBool());
        const QJsonObject hit = Body(second.Event("stopped", 30000));
        EXPECT_EQ(u"breakpoint", hit.value("reason").toString());
        EXPECT_EQ(QJsonArray{set[0].toObject().value("id")},
                  hit.value("hitBreakpointIds").toArray());
        const QJsonArray hitFrames = DapTest::Frames(second);
        ASSERT_GE(hitFrames.size(), 2);
        EXPECT_EQ(Line("/* tick body */"), hitFrames[0].toObject().value("line").toInt());
        EXPECT_EQ(u"main", hitFrames[1].toObject().value("name").toString());
        // The call is the last instruction of its line: the return address is the next line's.
        EXPECT_EQ(Line("/* loop call */"), hitFrames[1].toObject().value("line").toInt());
        ticksAtDisconnect = Value(second, "ticks");
        EXPECT_GE(ticksAtDisconnect, ticksAtAttach);

        DapTest::SetBreakpoints(second, Source(), {});
        ASSERT_TRUE(second.Request("disconnect").value("success").toBool());
        EXPECT_TRUE(second.Output().contains("runs on")) << second.Output().toStdString();
        EXPECT_EQ(0, second.Finish());

        // The attach's own conversation against the protocol's schema.
        QJsonArray all;
        for (const QJsonObject& message : second.Transcript()) {
            all.append(message);
        }
        const QString transcript = m_dir.filePath("attach.json");
        ASSERT_TRUE(DapTest::WriteFile(transcript, QJsonDocument(all).toJson()));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start("/usr/bin/python3",
                    {KORVAN_CHECK_TRANSCRIPT, KORVAN_FIXTURES "/dap/debugAdapterProtocol.json",
                     transcript});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(0, check.exitCode()) << check.readAll().constData();
    }

    qint64 ticksAtLastHit = -1;
    {
        SCOPED_TRACE("a third adapter finds it running on, and disconnects while it runs");
        CDapClient third;
        ASSERT_TRUE(third.Start({"--dap"}, SystemDir()));
        ASSERT_EQ(u"pause", Attach(third, Workspace()).value("reason").toString())
            << third.Output().toStdString();
        EXPECT_TRUE(InTheLoop(TopLine(third)));
        EXPECT_GT(Value(third, "ticks"), ticksAtDisconnect);
        EXPECT_EQ(90, Value(third, "survivor"));
        // Running with a breakpoint set: the disconnect must take it out before leaving.
        DapTest::SetBreakpoints(third, Source(), {Line("/* tick body */")});
        ASSERT_TRUE(third.Request("continue", {{"threadId", 1}}).value("success").toBool());
        ASSERT_EQ(u"breakpoint", Body(third.Event("stopped", 30000)).value("reason").toString());
        ticksAtLastHit = Value(third, "ticks");
        ASSERT_TRUE(third.Request("continue", {{"threadId", 1}}).value("success").toBool());
        ASSERT_TRUE(third.Request("disconnect").value("success").toBool());
        EXPECT_TRUE(third.Output().contains("runs on")) << third.Output().toStdString();
        EXPECT_EQ(0, third.Finish());
    }

    {
        SCOPED_TRACE("a fourth adapter finds it running freely, and stops it for good");
        CDapClient fourth;
        ASSERT_TRUE(fourth.Start({"--dap"}, SystemDir()));
        ASSERT_EQ(u"pause", Attach(fourth, Workspace()).value("reason").toString())
            << fourth.Output().toStdString();
        // Held at the breakpoint it would have counted one more at most.
        EXPECT_GT(Value(fourth, "ticks"), ticksAtLastHit + 100);
        ASSERT_TRUE(
            fourth.Request("disconnect", {{"terminateDebuggee", true}}).value("success").toBool());
        EXPECT_FALSE(fourth.Output().contains("runs on"));
        EXPECT_EQ(0, fourth.Finish());
    }

    // One download and one start, both the launch's; each attach only stopped the target. (The
    // third adapter's disconnect stops the target too when the breakpoint has not stopped it
    // first, which a loaded machine decides.)
    const QByteArray received = ReadSimTraffic(SimLog()).received;
    EXPECT_EQ(1, received.count("+$TC"));
    EXPECT_EQ(1, received.count("+$TD"));
    EXPECT_EQ(1, received.count("+$r#"));
    EXPECT_EQ(1, received.count("+$I#"));
    EXPECT_GE(received.count("+$k#6B"), 3);
}

TEST_F(DapAttachTest, AttachRefusesWhatItCannotDo)
{
    CDapClient client;
    ASSERT_TRUE(client.Start({"--dap"}, SystemDir()));
    ASSERT_TRUE(client.Request("initialize").value("success").toBool());
    struct Case {
        const char* name;
        QJsonObject arguments;
    };
    const Case cases[] = {
        {"neither workspace nor program", QJsonObject{{"device", "-G DO80Z520"}}},
        {"a program not built", QJsonObject{{"program", m_project + "none.hex"}}},
        {"a build", QJsonObject{{"workspace", Workspace()}, {"build", true}}},
        {"a missing workspace", QJsonObject{{"workspace", m_project + "none.tvp"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject response = client.Request("attach", c.arguments);
        EXPECT_FALSE(response.value("success").toBool(true));
        EXPECT_FALSE(response.value("message").toString().isEmpty());
    }
    // The adapter stays up and a good attach still follows (the rate given as text).
    EXPECT_TRUE(client.Request("attach", {{"workspace", Workspace()}, {"baud", "57600"}})
                    .value("success")
                    .toBool());
    EXPECT_FALSE(
        client.Request("launch", {{"workspace", Workspace()}}).value("success").toBool(true));
    ASSERT_TRUE(client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, client.Finish());
}

// The attach once more as the user "nobody": the killed first adapter leaves the line in the
// exclusive mode, which keeps out everyone but root until the simulator clears it.
TEST(DapAttachAsOrdinaryUserTest, AttachFindsTheLineOfAKilledAdapterFree)
{
    const LinkTest::COrdinaryUserRun run =
        LinkTest::RunThisProgramAsNobody(QStringLiteral("DapAttachTest.*"));
    if (!run.skipReason.isEmpty()) {
        GTEST_SKIP() << run.skipReason.toStdString();
    }
    EXPECT_TRUE(run.normalExit);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral(
        "[       OK ] DapAttachTest.AttachStopsTheRunningProgramAndDisconnectLeavesItRunning")))
        << run.output.toStdString();
}

}  // namespace
