// `brisolt --dap` driven as a client would against rariro-sim: the session program built with
// SDCC through the project's toolchain, breakpoints on its C lines, the steps, values of
// variables (a struct through a pointer among them), writes read back from the simulator, memory
// and disassembly; and the whole transcript checked against the protocol's JSON schema.
#include "DapClient.h"
#include "DapTestSupport.h"
#include "TestEnvironment.h"
#include "support/debug/SessionProgram.h"
#include "support/link/SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using DapTest::Body;
using DapTest::CDapClient;

// Runs a simulator, a workspace with the session program and an adapter for each test. They are
// set up in that order because the workspace is prepared with the path of the simulator's link.
// The helpers below bind the shared DapTest functions to this client and source file.
class DapSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulated emulator holds the chip the workspace names (demo.tvp: -G DO80Z520): its
        // register reply lists that chip's SFRs in the chip's own order, and the SFR rows are
        // read in the order of the workspace's device.
        ASSERT_TRUE(m_sim.Start({"--device", m_chip})) << m_sim.Output().toStdString();
        // The slash at the end matters: file names are appended to this path directly.
        m_project = m_dir.filePath("session") + u'/';
        const QString error =
            DapTest::PrepareWorkspace(m_project, KORVAN_FIXTURES "/debug/session.c", "session",
                                      SystemDir(), m_sim.LinkPath());
        // The preparation reports its failure as a text; an empty one means success.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_client.Start({"--dap"}, SystemDir()));
    }
    // A failed assertion here leaves only this function, and the calling test goes on with its
    // failure recorded.
    static void Write(const QString& path, const QByteArray& text)
    {
        ASSERT_TRUE(DapTest::WriteFile(path, text)) << path.toStdString();
    }
    QString SystemDir() const { return m_dir.filePath("system"); }
    QString Source() const { return m_project + "session.c"; }
    // Lines are looked up by the marker comments in session.c, so the tests hold no line numbers
    // and the program can grow without breaking them.
    static int Line(const char* marker) { return DebugTest::SessionLine(marker); }

    // Initialize, launch with a build, breakpoints on the lines, configurationDone.
    void StartWithBreakpoints(const QList<int>& lines)
    {
        // The steps keep the order the protocol asks for: breakpoints are sent after the
        // "initialized" event, and configurationDone comes last because it lets the program run.
        // Breakpoints sent after it could miss the first pass over their lines.
        ASSERT_TRUE(m_client.Request("initialize", {{"adapterID", "korvan-8051"}})
                        .value("success")
                        .toBool());
        // The launch includes an SDCC build, hence two minutes instead of the usual twenty
        // seconds.
        const QJsonObject launch = m_client.Request(
            "launch",
            {{"workspace", m_project + "session.tvp"}, {"build", true}, {"port", m_sim.LinkPath()}},
            120000);
        ASSERT_TRUE(launch.value("success").toBool())
            << QJsonDocument(launch).toJson().constData() << m_client.Output().toStdString();
        ASSERT_FALSE(m_client.Event("initialized").isEmpty());
        SetBreakpoints(lines);
        ASSERT_TRUE(m_client.Request("configurationDone").value("success").toBool())
            << m_client.Output().toStdString();
    }
    // The list replaces the file's earlier breakpoints as a whole: {callLine} drops the one in the
    // function, and an empty list drops them all.
    QJsonArray SetBreakpoints(const QList<int>& lines)
    {
        return DapTest::SetBreakpoints(m_client, Source(), lines);
    }
    // Waits for the stopped event; its body.
    QJsonObject Stopped() { return Body(m_client.Event("stopped", 30000)); }
    QJsonArray Frames() { return DapTest::Frames(m_client); }
    // Frame 0 is the innermost one. The stack is asked for anew at each call, so the program has
    // to be stopped; without any frame the result is 0, which is no line.
    int TopLine() { return Frames().at(0).toObject().value("line").toInt(); }
    // The reference is that of a scope or of a variable with members, so the same call opens
    // "Globals", a struct, an array or the target of a pointer.
    std::map<QString, QJsonObject> Variables(int reference)
    {
        return DapTest::Variables(m_client, reference);
    }
    int ScopeReference(const QString& name) { return DapTest::ScopeReference(m_client, name); }

    // SetUp reads this when it starts the simulator. A derived fixture can change it in its
    // constructor, which runs before SetUp.
    QString m_chip = QStringLiteral("DO80Z520");
    // Members are destroyed in reverse order: the client first, then the directory, and the
    // simulator last.
    LinkTest::CSimulatorProcess m_sim;
    QTemporaryDir m_dir;
    QString m_project;
    CDapClient m_client;
};

// One session goes through all the blocks, and each starts where the one before left the program.
// A block moved or removed changes the stop that the following ones rely on.
TEST_F(DapSessionTest, BreakpointsStepsAndValuesOnTheSimulator)
{
    const int callLine = Line("/* call line */");
    const int bodyLine = Line("/* scale body */");
    StartWithBreakpoints({callLine, bodyLine});

    {
        SCOPED_TRACE("the first stop, at the call line's breakpoint");
        const QJsonObject stopped = Stopped();
        EXPECT_EQ(u"breakpoint", stopped.value("reason").toString());
        // Ids count from 1 in the order of the request, so the call line, sent first, has id 1.
        EXPECT_EQ(QJsonArray{1}, stopped.value("hitBreakpointIds").toArray());
        const QJsonArray frames = Frames();
        ASSERT_EQ(1, frames.size());  // main: nobody called it
        EXPECT_EQ(callLine, frames[0].toObject().value("line").toInt());
        EXPECT_EQ(u"main", frames[0].toObject().value("name").toString());
        EXPECT_EQ(Source(),
                  frames[0].toObject().value("source").toObject().value("path").toString());
    }
    {
        SCOPED_TRACE("a struct through a pointer, a struct and an array");
        auto globals = Variables(ScopeReference("Globals"));
        ASSERT_TRUE(globals.count("cursor"));
        const int pointer = globals["cursor"].value("variablesReference").toInt();
        // A reference above 0 says that the variable has members to ask for; a plain value has 0.
        ASSERT_GT(pointer, 0);
        auto pointed = Variables(pointer);
        // The evaluateName is the C expression for the member, which a client can send back as a
        // watch; through a pointer it has to use the arrow.
        EXPECT_EQ(u"cursor->x", pointed["x"].value("evaluateName").toString());
        EXPECT_EQ(u"7 (0x7)", pointed["tag"].value("value").toString());
        auto table = Variables(globals["table"].value("variablesReference").toInt());
        EXPECT_EQ(8u, table.size());
        // Elements are named by their index in brackets, and values are shown in decimal with the
        // hexadecimal form behind: 21 is 0x15.
        EXPECT_EQ(u"21 (0x15)", table["[7]"].value("value").toString());
        auto spot = Variables(globals["spot"].value("variablesReference").toInt());
        // cursor points to spot, so the same member read through the pointer and read directly
        // must agree.
        EXPECT_EQ(pointed["x"].value("value"), spot["x"].value("value"));
    }
    {
        SCOPED_TRACE("continue to the breakpoint inside the called function");
        ASSERT_TRUE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool());
        EXPECT_EQ(u"breakpoint", Stopped().value("reason").toString());
        const QJsonArray frames = Frames();
        // At least two frames, since the next checks index the caller as well.
        ASSERT_GE(frames.size(), 2);
        EXPECT_EQ(bodyLine, frames[0].toObject().value("line").toInt());
        EXPECT_EQ(u"scale", frames[0].toObject().value("name").toString());
        // The caller, found through the return address on the stack.
        EXPECT_EQ(callLine, frames[1].toObject().value("line").toInt());
        EXPECT_EQ(u"main", frames[1].toObject().value("name").toString());
        EXPECT_TRUE(Variables(ScopeReference("Locals")).count("doubled"));
    }
    {
        SCOPED_TRACE("stepOut returns to the caller's line");
        ASSERT_TRUE(m_client.Request("stepOut", {{"threadId", 1}}).value("success").toBool());
        EXPECT_EQ(u"step", Stopped().value("reason").toString());
        // The return address lies within the call line, as the caller's frame has just shown, so
        // stepping out stops on that line again and not on the one after it.
        EXPECT_EQ(callLine, TopLine());
    }
    {
        SCOPED_TRACE("next over the call, with the function's breakpoint gone");
        // With the breakpoint in the function still set, the step over the call would stop inside
        // it.
        SetBreakpoints({callLine});
        // This first step only finishes the line, because the call has already returned. The
        // continue below runs round the loop to the start of the line, and the second "next" then
        // has the whole call to step over.
        ASSERT_TRUE(m_client.Request("next", {{"threadId", 1}}).value("success").toBool());
        Stopped();
        EXPECT_EQ(Line("/* after call */"), TopLine());
        ASSERT_TRUE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool());
        Stopped();
        EXPECT_EQ(callLine, TopLine());
        ASSERT_TRUE(m_client.Request("next", {{"threadId", 1}}).value("success").toBool());
        Stopped();
        EXPECT_EQ(Line("/* after call */"), TopLine());
    }
    {
        SCOPED_TRACE("stepIn enters the called function");
        // The program stands after the call, so it has to come round to the call line again before
        // there is a call to step into.
        ASSERT_TRUE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool());
        Stopped();
        ASSERT_TRUE(m_client.Request("stepIn", {{"threadId", 1}}).value("success").toBool());
        Stopped();
        const QJsonArray frames = Frames();
        EXPECT_EQ(u"scale", frames[0].toObject().value("name").toString());
        EXPECT_EQ(Line("/* scale entry */"), frames[0].toObject().value("line").toInt());
    }
    {
        SCOPED_TRACE("setVariable, read back from the simulator's memory");
        // Still stopped at the entry of scale; the write changes memory without moving the
        // program, and the disassembly further down counts on that. 0x1234 is 4660, and the answer
        // must show the new value in both forms.
        const QJsonObject set =
            m_client.Request("setVariable", {{"variablesReference", ScopeReference("Globals")},
                                             {"name", "counter"},
                                             {"value", "0x1234"}});
        EXPECT_EQ(u"4660 (0x1234)", Body(set).value("value").toString());
        // Reads all 256 bytes of internal RAM in one go, as the test does not know at which
        // address SDCC placed counter.
        const QJsonObject memory = m_client.Request(
            "readMemory", {{"memoryReference", "idata"}, {"offset", 0}, {"count", 256}});
        const QByteArray idata =
            QByteArray::fromBase64(Body(memory).value("data").toString().toLatin1());
        ASSERT_EQ(256, idata.size());
        // Found in raw memory, the pair shows that the write reached the simulator and not just
        // the adapter's own idea of the variable.
        EXPECT_TRUE(idata.contains(QByteArray("\x34\x12", 2)));  // little-endian int
        EXPECT_EQ(u"4660 (0x1234)", Body(m_client.Request("evaluate", {{"expression", "counter"},
                                                                       {"context", "watch"}}))
                                        .value("result")
                                        .toString());
        // An unknown name must be an error. The default of true makes a response without "success"
        // fail the check.
        EXPECT_FALSE(m_client.Request("evaluate", {{"expression", "no_such_name"}})
                         .value("success")
                         .toBool(true));
    }
    {
        SCOPED_TRACE("external RAM written and read back");
        // The data travels as base64 and stands for the four bytes de ad be ef, written to 0x0123
        // up to 0x0126.
        EXPECT_EQ(4, Body(m_client.Request("writeMemory", {{"memoryReference", "xdata:0x0123"},
                                                           {"data", "3q2+7w=="}}))
                         .value("bytesWritten")
                         .toInt());
        // Reads from one byte before to one byte after the written range, 0x0122 to 0x0127. The
        // zeros at both ends show that the write neither started early nor ran over.
        const QJsonObject read = m_client.Request(
            "readMemory", {{"memoryReference", "xdata"}, {"offset", 0x122}, {"count", 6}});
        EXPECT_EQ(u"0x0122", Body(read).value("address").toString());
        EXPECT_EQ(QByteArray::fromHex("00deadbeef00"),
                  QByteArray::fromBase64(Body(read).value("data").toString().toLatin1()));
    }
    {
        SCOPED_TRACE("disassembly around the program counter");
        const QString pc =
            Frames().at(0).toObject().value("instructionPointerReference").toString();
        // Two instructions before the program counter, the one at it and two after: index 2 of the
        // five has to be the counter's own. Instructions on the 8051 take one to three bytes, so
        // going backwards is more than subtracting a fixed size.
        const QJsonArray instructions =
            Body(m_client.Request(
                     "disassemble",
                     {{"memoryReference", pc}, {"instructionOffset", -2}, {"instructionCount", 5}}))
                .value("instructions")
                .toArray();
        ASSERT_EQ(5, instructions.size());
        EXPECT_EQ(pc, instructions[2].toObject().value("address").toString());
        EXPECT_EQ(Line("/* scale entry */"), instructions[2].toObject().value("line").toInt());
        EXPECT_FALSE(instructions[2].toObject().value("instruction").toString().isEmpty());
    }
    {
        SCOPED_TRACE("pause while running freely");
        // Without breakpoints nothing but the pause can stop the program.
        SetBreakpoints({});
        ASSERT_TRUE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool());
        EXPECT_FALSE(m_client.Request("variables", {{"variablesReference", 2}})
                         .value("success")
                         .toBool(true));  // refused while running
        // A successful answer only accepts the pause; the stop itself arrives as an event of its
        // own.
        ASSERT_TRUE(m_client.Request("pause", {{"threadId", 1}}).value("success").toBool());
        EXPECT_EQ(u"pause", Stopped().value("reason").toString());
        // Anywhere in the loop: its three lines or the function it calls.
        const int line = TopLine();
        const bool inLoop = line >= callLine && line <= Line("/* cursor line */");
        // The line after the return statement counts as part of the function too, as the program
        // can be caught there on its way out.
        const bool inScale =
            line >= Line("/* scale entry */") && line <= Line("/* scale return */") + 1;
        EXPECT_TRUE(inLoop || inScale) << line;
    }
    ASSERT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());

    // The whole conversation, both ways, against the protocol's schema.
    const QString transcript = m_dir.filePath("transcript.json");
    // The transcript holds what was sent as well as what was received, so the requests of this
    // test are checked too. It is taken after the adapter has ended and thus includes the answer
    // to "disconnect".
    QJsonArray all;
    for (const QJsonObject& message : m_client.Transcript()) {
        all.append(message);
    }
    Write(transcript, QJsonDocument(all).toJson());
    QProcess check;
    // Both output channels are merged, so that the failure message below shows whatever the
    // checker prints.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("/usr/bin/python3", {KORVAN_CHECK_TRANSCRIPT,
                                     KORVAN_FIXTURES "/dap/debugAdapterProtocol.json", transcript});
    // Also false when the interpreter cannot be started, so a missing python3 fails the test
    // instead of skipping the check.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(0, check.exitCode()) << check.readAll().constData();
}

// A step of one instruction that touches neither register reads the SFRs afresh at its stop.
TEST_F(DapSessionTest, SfrsAndRegistersWrittenThroughSetVariableAreReadBackFromTheTarget)
{
    StartWithBreakpoints({Line("/* call line */")});
    Stopped();
    {
        SCOPED_TRACE("a register of the bank in use, 0 at this stop: internal RAM 0x07");
        const int registers = ScopeReference("Registers");
        // The registers r0 to r7 of a bank lie in internal RAM at bank * 8 onwards, so r7 of bank
        // 0 is address 7. The value 60 is 0x3C, and it is checked in the answer, in the scope read
        // again and in the memory itself.
        const QJsonObject set = m_client.Request(
            "setVariable", {{"variablesReference", registers}, {"name", "r7"}, {"value", "60"}});
        EXPECT_TRUE(set.value("success").toBool()) << QJsonDocument(set).toJson().constData();
        EXPECT_EQ(u"0x3C", Body(set).value("value").toString());
        EXPECT_EQ(u"0x3C", Variables(registers)["r7"].value("value").toString());
        const QJsonObject read = m_client.Request(
            "readMemory", {{"memoryReference", "idata"}, {"offset", 7}, {"count", 1}});
        EXPECT_EQ(QByteArray("\x3c", 1),
                  QByteArray::fromBase64(Body(read).value("data").toString().toLatin1()));
        // The program counter cannot be set this way, and there is no r8, as a bank ends at r7.
        // Both must be refused with the scope's valid reference.
        for (const char* refused : {"pc", "r8"}) {
            EXPECT_FALSE(
                m_client
                    .Request("setVariable",
                             {{"variablesReference", registers}, {"name", refused}, {"value", "1"}})
                    .value("success")
                    .toBool(true))
                << refused;
        }
    }
    const int sfrs = ScopeReference("SFRs");
    ASSERT_GT(sfrs, 0);
    struct Write {
        const char* name;
        const char* value;
        const char* shown;
    };
    // One value is given in hexadecimal and one in decimal, and both are shown as hexadecimal with
    // their bits: 165 is 128 + 32 + 4 + 1, which makes 0xa5 and 10100101b.
    const Write writes[] = {{"P1", "0x5A", "0x5a (01011010b)"}, {"B", "165", "0xa5 (10100101b)"}};
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        const QJsonObject set = m_client.Request(
            "setVariable",
            {{"variablesReference", sfrs}, {"name", write.name}, {"value", write.value}});
        EXPECT_TRUE(set.value("success").toBool()) << QJsonDocument(set).toJson().constData();
        EXPECT_EQ(QString(write.shown), Body(set).value("value").toString());
        EXPECT_EQ(QString(write.shown), Variables(sfrs)[write.name].value("value").toString());
    }
    // Kept for the comparison after the step: only a changed address proves that the target ran
    // and that the values below belong to a new stop.
    const QString pc = Frames().at(0).toObject().value("instructionPointerReference").toString();
    ASSERT_TRUE(m_client.Request("next", {{"threadId", 1}, {"granularity", "instruction"}})
                    .value("success")
                    .toBool());
    Stopped();
    ASSERT_NE(pc, Frames().at(0).toObject().value("instructionPointerReference").toString());
    // If the writes had reached just the values held by the adapter, this reading would show the
    // old contents again.
    auto fresh = Variables(sfrs);
    for (const Write& write : writes) {
        EXPECT_EQ(QString(write.shown), fresh[write.name].value("value").toString()) << write.name;
    }
    ASSERT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
}

// An emulator whose chip is not the workspace's device answers with its own register order: a
// written SFR then reads back wrong, and the refusal says which device the rows were read as.
class DapOtherChipTest : public DapSessionTest {
protected:
    // Changes the simulator's chip only; the workspace still names DO80Z520, and that mismatch is
    // what the test needs.
    DapOtherChipTest() { m_chip = QStringLiteral("ZENVA21"); }
};

TEST_F(DapOtherChipTest, AnSfrThatReadsBackWrongNamesTheDevice)
{
    StartWithBreakpoints({Line("/* call line */")});
    Stopped();
    const QJsonObject set = m_client.Request(
        "setVariable",
        {{"variablesReference", ScopeReference("SFRs")}, {"name", "P1"}, {"value", "0x5A"}});
    // The write counts as failed when the value read back is not the one written. The message has
    // to name the workspace's device, since that is the setting the user can compare with the chip
    // in use.
    EXPECT_FALSE(set.value("success").toBool(true));
    EXPECT_TRUE(set.value("message").toString().contains(u"-G DO80Z520"))
        << set.value("message").toString().toStdString();
    ASSERT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
}

// Covers what the other tests leave out: the stop at the entry, a breakpoint on an address, and
// the end by "terminate". It launches by itself because StartWithBreakpoints has no way to pass
// stopOnEntry.
TEST_F(DapSessionTest, EntryInstructionBreakpointsAndTerminate)
{
    ASSERT_TRUE(m_client.Request("initialize").value("success").toBool());
    ASSERT_TRUE(
        m_client
            .Request(
                "launch",
                {{"workspace", m_project + "session.tvp"},
                 {"build", true},
                 {"stopOnEntry", true},
                 {"port", m_sim.LinkPath()}},
                120000)
            .value("success")
            .toBool());
    // The address of the function's body line, as the source breakpoint would set it.
    const QString body = SetBreakpoints({Line("/* scale body */")})
                             .at(0)
                             .toObject()
                             .value("instructionReference")
                             .toString();
    // The answer to a source breakpoint carries its address before the program runs. It is the way
    // to a valid instruction address without knowing where the linker put the function.
    ASSERT_FALSE(body.isEmpty());
    // The source breakpoint goes again, so that a stop at this address can come only from the
    // instruction breakpoint.
    SetBreakpoints({});
    ASSERT_TRUE(m_client.Request("configurationDone").value("success").toBool());
    EXPECT_EQ(u"entry", Stopped().value("reason").toString());

    const QJsonArray set =
        Body(m_client.Request(
                 "setInstructionBreakpoints",
                 {{"breakpoints", QJsonArray{QJsonObject{{"instructionReference", body}}}}}))
            .value("breakpoints")
            .toArray();
    ASSERT_EQ(1, set.size());
    ASSERT_TRUE(set[0].toObject().value("verified").toBool());
    ASSERT_TRUE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool());
    const QJsonObject stopped = Stopped();
    EXPECT_EQ(u"instruction breakpoint", stopped.value("reason").toString());
    // The id comes from the answer to the request, so the stop is tied to this very breakpoint.
    EXPECT_EQ(QJsonArray{set[0].toObject().value("id")},
              stopped.value("hitBreakpointIds").toArray());
    EXPECT_EQ(body, Frames().at(0).toObject().value("instructionPointerReference").toString());

    // One instruction on: still on the body line, past its first instruction.
    ASSERT_TRUE(m_client.Request("next", {{"threadId", 1}, {"granularity", "instruction"}})
                    .value("success")
                    .toBool());
    Stopped();
    EXPECT_NE(body, Frames().at(0).toObject().value("instructionPointerReference").toString());

    ASSERT_TRUE(m_client.Request("terminate").value("success").toBool());
    // The default of -1 tells a missing exit code from a real 0.
    EXPECT_EQ(0, Body(m_client.Event("exited")).value("exitCode").toInt(-1));
    EXPECT_FALSE(m_client.Event("terminated").isEmpty());
    // After "terminate" the program is gone but the adapter is not: it refuses to continue and
    // waits for "disconnect" before it ends.
    EXPECT_FALSE(m_client.Request("continue", {{"threadId", 1}}).value("success").toBool(true));
    ASSERT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
}

}  // namespace

// Launches a hex file directly, without a workspace. The program is built in a folder of its own,
// apart from the one the fixture prepared, so that any file the adapter leaves beside it can be
// noticed.
TEST_F(DapSessionTest, AProgramLaunchedFromItsHexFileStopsAndStepsAtTheUsersSources)
{
    const QString program = m_dir.filePath("program") + u'/';
    QDir().mkpath(program);
    const QString built = DebugTest::BuildSessionProgram(program);
    ASSERT_TRUE(built.isEmpty()) << built.toStdString();
    // Listed after the build and before the first launch, so the build's own files are not taken
    // for the adapter's.
    const QStringList before = QDir(program).entryList(QDir::Files);
    const QString source = program + "session.c";
    const int callLine = Line("/* call line */");

    ASSERT_TRUE(
        m_client.Request("initialize", {{"adapterID", "korvan-8051"}}).value("success").toBool());
    {
        SCOPED_TRACE("debug information that cannot be read is refused with its path");
        // Refused launches do not use up the session: this one and the next fail, and the third
        // still succeeds after the single "initialize".
        const QJsonObject launch =
            m_client.Request("launch", {{"program", program + "session.hex"},
                                        {"debugInfo", program + "missing.cdb"},
                                        {"device", "-G DO80Z520"}});
        EXPECT_FALSE(launch.value("success").toBool());
        EXPECT_TRUE(launch.value("message").toString().contains(program + "missing.cdb"))
            << launch.value("message").toString().toStdString();
    }
    {
        SCOPED_TRACE("a rate the emulator does not run at is refused with the ones it does, "
                     "and the refused request's port is not taken for the next");
        // The port does not exist, and the request is refused for its rate. The launch that
        // follows names no port, so it would fail if this one had been remembered.
        const QJsonObject launch =
            m_client.Request("launch", {{"program", program + "session.hex"},
                                        {"baud", 56000},
                                        {"port", m_dir.filePath("no-such-port")}});
        EXPECT_FALSE(launch.value("success").toBool());
        EXPECT_TRUE(launch.value("message").toString().contains("9600, 19200, 38400, 57600"))
            << launch.value("message").toString().toStdString();
    }
    const QJsonObject launch = m_client.Request(
        "launch",
        {{"program", program + "session.hex"}, {"device", "-G DO80Z520"}, {"baud", 57600}});
    ASSERT_TRUE(launch.value("success").toBool())
        << QJsonDocument(launch).toJson().constData() << m_client.Output().toStdString();
    const QJsonArray set =
        Body(m_client.Request("setBreakpoints",
                              {{"source", QJsonObject{{"path", source}}},
                               {"breakpoints", QJsonArray{QJsonObject{{"line", callLine}}}}}))
            .value("breakpoints")
            .toArray();
    ASSERT_EQ(1, set.size());
    EXPECT_TRUE(set[0].toObject().value("verified").toBool());
    // The breakpoint answer must point to the path the client sent, or an editor would open
    // another file.
    EXPECT_EQ(source, set[0].toObject().value("source").toObject().value("path").toString());
    ASSERT_TRUE(m_client.Request("configurationDone").value("success").toBool())
        << m_client.Output().toStdString();

    EXPECT_EQ(u"breakpoint", Stopped().value("reason").toString());
    QJsonArray frames = Frames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(callLine, frames[0].toObject().value("line").toInt());
    // The user's file, not the session's own copy of its name.
    EXPECT_EQ(source, frames[0].toObject().value("source").toObject().value("path").toString());
    ASSERT_TRUE(m_client.Request("next", {{"threadId", 1}}).value("success").toBool());
    Stopped();
    EXPECT_EQ(Line("/* after call */"), TopLine());

    ASSERT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
    // Nothing was written beside the program, and no workspace joined the recent list.
    EXPECT_EQ(before, QDir(program).entryList(QDir::Files));
    // Read after the adapter has ended, when it can no longer add to the file.
    EXPECT_FALSE(KorvanTest::ReadFile(SystemDir() + "/brisolt.ini").contains("korvan-dap"));
}

namespace {

// A new user in VS Code: the sample as shipped, a fresh system directory without option.ini, a
// launch that names only the workspace. The session runs on the adapter's own simulator, stops at
// the breakpoint with the program's values, and leaves no simulator when the adapter ends.
TEST(DapNewUserTest, ALaunchWithOnlyTheWorkspaceStopsAtABreakpointOnItsOwnSimulator)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("demo/");
    const QString tmp = dir.filePath("tmp");
    QDir().mkpath(project);
    QDir().mkpath(tmp);
    QDir().mkpath(dir.filePath("system"));
    // Only the source and the workspace are copied, so the program has to come from the build that
    // the launch asks for.
    for (const char* name : {"main.c", "demo.tvp"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVAN_SAMPLES "/demo/") + name, project + name));
    }
    // Set before the client starts, because a process takes over the environment it is started
    // with. Links in a private folder also let the last check tell this adapter's simulator from
    // others on the machine.
    const KorvanTest::ScopedEnv tmpdir("TMPDIR", tmp.toLocal8Bit());  // where the adapter's simulator links
    CDapClient client;
    ASSERT_TRUE(client.Start({"--dap"}, dir.filePath("system")));
    ASSERT_TRUE(client.Request("initialize").value("success").toBool());
    // No port and no device are given: the adapter must find the target by itself and take the
    // chip from the workspace.
    const QJsonObject launch =
        client.Request("launch", {{"workspace", project + "demo.tvp"}, {"build", true}}, 120000);
    ASSERT_TRUE(launch.value("success").toBool()) << client.Output().toStdString();
    // The line is found by its text, so the sample can be edited above it.
    const int line = DapTest::MarkedLine(project + "main.c", "put_hex(total);");
    ASSERT_EQ(DapTest::SetBreakpoints(client, project + "main.c", {line}).size(), 1);
    ASSERT_TRUE(client.Request("configurationDone").value("success").toBool());
    ASSERT_EQ(u"breakpoint", Body(client.Event("stopped", 30000)).value("reason").toString())
        << client.Output().toStdString();
    EXPECT_EQ(line, DapTest::Frames(client).at(0).toObject().value("line").toInt());
    // 0 + 1 + 4 + ... + 225, the sum of the squares the program adds up.
    auto globals = DapTest::Variables(client, DapTest::ScopeReference(client, "Globals"));
    // The sum for 0 to 15 is 15 * 16 * 31 / 6 = 1240. Only the start is compared, as the
    // hexadecimal form follows the decimal one. The right total also shows that the stop came
    // after the summing was done.
    EXPECT_TRUE(globals["total"].value("value").toString().startsWith(u"1240"))
        << globals["total"].value("value").toString().toStdString();
    EXPECT_TRUE(client.Output().contains("Target: simulated Rariro52 (rariro-sim, -G DO80Z520)"))
        << client.Output().toStdString();
    ASSERT_TRUE(client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, client.Finish());
    // Asked once the adapter has ended, as its simulator may live up to that point but no longer.
    EXPECT_EQ(KorvanTest::SimulatorsUnder(tmp), QList<int>{});
}

}  // namespace
