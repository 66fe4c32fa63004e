// `brisolt --dap` without a target: malformed frames and requests, requests out of order, the
// breakpoint limit of small-page devices and the protocol log. Each wrong request gets an error
// response of its own and the adapter goes on answering.
#include "DapClient.h"
#include "DapTestSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using DapTest::CDapClient;

// Puts a correct header before any body, so that a malformed body reaches the JSON check and is
// not stopped at the header. The length counts bytes: "[1,2]" gets "Content-Length: 5".
QByteArray Frame(const QByteArray& body)
{
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Takes the oldest response not yet taken, whatever request it answers; events stay in the waiting
// list. After ten seconds it gives an empty object, which ExpectError then reports as a wrong
// type.
QJsonObject NextResponse(CDapClient& client)
{
    return client.WaitFor(
        [](const QJsonObject& m) { return m.value("type").toString() == u"response"; }, 10000);
}

// One row of the table of malformed input. The bytes include their own header, so that a row can
// also spoil the header itself.
struct WrongInput {
    const char* name;
    QByteArray bytes;     // sent as they are
    QString command;      // of the error response
    QString messagePart;  // of its message
};

// Gives each test a temporary directory and an adapter of its own, started but not yet
// initialized, so that a test can also send what must be refused before "initialize".
class DapProtocolTest : public testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(SystemDir());
        // A failed assertion in SetUp keeps the test body from running against an adapter that is
        // not there.
        ASSERT_TRUE(m_client.Start({"--dap", "--dap-log", m_dir.filePath("dap.log")}, SystemDir()));
    }
    QString SystemDir() const { return m_dir.filePath("system"); }
    void ExpectError(const QJsonObject& response, const QString& command, const QString& part)
    {
        EXPECT_EQ(u"response", response.value("type").toString());
        // The default of true makes a response without "success" fail here, as a missing field
        // must not pass for an error.
        EXPECT_FALSE(response.value("success").toBool(true));
        EXPECT_EQ(command, response.value("command").toString());
        EXPECT_TRUE(response.value("message").toString().contains(part))
            << response.value("message").toString().toStdString();
    }

    // A workspace whose program was never built, in the folder "p", with a main.c of `lines`
    // lines.
    QString WriteUnbuiltWorkspace(int lines = 12) const
    {
        QDir().mkpath(m_dir.filePath("p"));
        QByteArray source;
        for (int i = 1; i <= lines; ++i) {
            source += "int line" + QByteArray::number(i) + ";\n";
        }
        // An empty path tells the caller that writing failed; the tests assert on it before they
        // launch.
        if (!KorvanTest::WriteFile(m_dir.filePath("p/main.c"), source)) {
            return {};
        }
        QFile tvp(m_dir.filePath("p/p.tvp"));
        if (!tvp.open(QIODevice::WriteOnly)) {
            return {};
        }
        tvp.write("[source file]\r\ncount=1\r\n1=main.c\r\n[Option]\r\nCompilerStyle=2\r\n");
        // The file object closes as the function returns, so the text is flushed to disk before a
        // launch reads it.
        return tvp.fileName();
    }

    // Declared before the client, so that it is destroyed after it: the directory outlasts the
    // client that uses its files.
    QTemporaryDir m_dir;
    CDapClient m_client;
};

// Walks one adapter through the stages of a session in their order, with requests that are wrong
// for the stage at each of them. Since the same process answers throughout, every later answer
// also shows that the errors before it did no lasting harm.
TEST_F(DapProtocolTest, WrongInputGetsOneErrorEachAndTheAdapterStaysUp)
{
    // The error names the command when one can be read, even if the type is wrong, as in the
    // "next" row; otherwise it says "unknown". The last row depends on "initialize" not having
    // been sent yet.
    const std::vector<WrongInput> wrong = {
        {"NotJson", Frame("not json"), "unknown", "no JSON object"},
        {"AnArray", Frame("[1,2]"), "unknown", "no JSON object"},
        {"NoCommand", Frame(R"({"seq":1,"type":"request"})"), "unknown", "\"command\""},
        {"NotARequest", Frame(R"({"seq":2,"type":"event","command":"next"})"), "next",
         "\"type\": \"request\""},
        {"BadLength", "Content-Length: many\r\n\r\n", "unknown", "bad Content-Length"},
        {"BeforeInitialize", Frame(R"({"seq":3,"type":"request","command":"continue"})"),
         "continue", "\"initialize\" must come first"},
    };
    for (const WrongInput& input : wrong) {
        SCOPED_TRACE(input.name);
        m_client.SendRaw(input.bytes);
        // An input that drew two errors would leave one waiting, and the next row would take it
        // for its own and fail.
        ExpectError(NextResponse(m_client), input.command, input.messagePart);
    }

    ASSERT_TRUE(m_client.Request("initialize", {{"adapterID", "test"}}).value("success").toBool());
    ExpectError(m_client.Request("initialize"), "initialize", "already initialized");
    ExpectError(m_client.Request("frobnicate"), "frobnicate", "unknown request");
    ExpectError(m_client.Request("stackTrace", {{"threadId", 1}}), "stackTrace",
                "no program launched");
    // The refused launches must leave the adapter able to accept the good one further down.
    ExpectError(m_client.Request("launch", {{"workspace", m_dir.filePath("none.tvp")}}), "launch",
                "cannot open the workspace");
    ExpectError(m_client.Request("launch"), "launch", "either \"workspace\"");
    ExpectError(m_client.Request("attach"), "attach", "needs \"workspace\"");

    // A workspace without a built program: the session cannot start.
    const QString tvp = WriteUnbuiltWorkspace();
    ASSERT_FALSE(tvp.isEmpty());
    // The launch succeeds although nothing was built; the lack of a program shows only when
    // configurationDone tries to start it.
    ASSERT_TRUE(m_client.Request("launch", {{"workspace", tvp}, {"device", "-G ZENVA21"}})
                    .value("success")
                    .toBool());
    EXPECT_FALSE(m_client.Event("initialized").isEmpty());
    // A small-page device is not set up from the hardware configuration.
    EXPECT_FALSE(m_client.Output().contains("hardware configuration"))
        << m_client.Output().toStdString();
    // Between the launch and configurationDone there is a session but no running program, which
    // gets a message different from "no program launched" above.
    ExpectError(m_client.Request("next", {{"threadId", 1}}), "next", "has not been started");

    // ZenVA2.1 is a small-page device: the ninth breakpoint is refused, the others kept.
    QJsonArray nine;
    for (int line = 1; line <= 9; ++line) {
        nine.append(QJsonObject{{"line", line}});
    }
    const QJsonArray breakpoints =
        m_client
            .Request("setBreakpoints",
                     {{"source", QJsonObject{{"path", m_dir.filePath("p/main.c")}}},
                      {"breakpoints", nine}})
            .value("body")
            .toObject()
            .value("breakpoints")
            .toArray();
    ASSERT_EQ(9, breakpoints.size());
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(breakpoints[i].toObject().contains("id")) << i;
    }
    EXPECT_FALSE(breakpoints[8].toObject().value("verified").toBool(true));
    EXPECT_EQ(u"Cannot set more than 8 breakpoints!",
              breakpoints[8].toObject().value("message").toString());

    // The failed start ends the debuggee, not the adapter: after "terminated" it still answers
    // "threads" and leaves with 0 on "disconnect".
    ExpectError(m_client.Request("configurationDone"), "configurationDone", "did not start");
    EXPECT_FALSE(m_client.Event("terminated").isEmpty());
    EXPECT_TRUE(m_client.Request("threads").value("success").toBool());
    EXPECT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish()) << m_client.Errors().toStdString();

    // Read after the process has ended, when the log is complete. Requests are marked "->" and
    // responses "<-"; an input dropped for its header is noted as well.
    const QByteArray log = KorvanTest::ReadFile(m_dir.filePath("dap.log"));
    EXPECT_TRUE(log.contains(R"(-> {"arguments":{"adapterID":"test"})")) << log.constData();
    EXPECT_TRUE(log.contains(R"(<- {"command":"disconnect")")) << log.constData();
    EXPECT_TRUE(log.contains("(dropped: bad Content-Length)"));
}

// A breakpoint on every line of a long file is one request like any other (it once took the
// adapter minutes); lines the file does not have are refused and never stored.
TEST_F(DapProtocolTest, ThousandsOfBreakpointsAreStoredAndLinesPastTheEndRefused)
{
    constexpr int kLines = 5000;
    const QString tvp = WriteUnbuiltWorkspace(kLines);
    ASSERT_FALSE(tvp.isEmpty());
    ASSERT_TRUE(m_client.Request("initialize", {{"adapterID", "test"}}).value("success").toBool());
    ASSERT_TRUE(m_client.Request("launch", {{"workspace", tvp}, {"device", "-G DO80Z520"}})
                    .value("success")
                    .toBool());
    QJsonArray wanted;
    for (int line = 1; line <= kLines + 2; ++line) {
        wanted.append(QJsonObject{{"line", line}});
    }
    const QString source = m_dir.filePath("p/main.c");
    const QJsonArray answers =
        m_client
            .Request("setBreakpoints",
                     {{"source", QJsonObject{{"path", source}}}, {"breakpoints", wanted}})
            .value("body")
            .toObject()
            .value("breakpoints")
            .toArray();
    ASSERT_EQ(answers.size(), kLines + 2);
    EXPECT_TRUE(answers[0].toObject().contains("id"));
    EXPECT_TRUE(answers[kLines - 1].toObject().contains("id"));
    for (int i = kLines; i < kLines + 2; ++i) {
        EXPECT_FALSE(answers[i].toObject().value("verified").toBool(true)) << i;
        EXPECT_EQ(answers[i].toObject().value("message").toString(), u"no such line") << i;
    }
    // Read while the adapter still runs, so the breakpoints must be in the workspace file once the
    // request is answered, not only after "disconnect".
    const QByteArray stored = KorvanTest::ReadFile(tvp);
    // The line breaks around the count pin the whole number; the "count=1" of the source files
    // cannot match.
    EXPECT_TRUE(stored.contains("\r\ncount=" + QByteArray::number(kLines) + "\r\n"));
    EXPECT_TRUE(stored.contains("main.c:" + QByteArray::number(kLines) + "\r\n"));
    EXPECT_FALSE(stored.contains("main.c:" + QByteArray::number(kLines + 1)));
    EXPECT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish()) << m_client.Errors().toStdString();
}

// An option.ini that holds the emulator keys empty (a fresh system directory has sound defaults
// instead): the launch says which settings the emulator will miss and where to set them.
TEST_F(DapProtocolTest, ALaunchWithEmptyHardwareKeysSaysWhatIsUnset)
{
    // A second directory and a second client, because the fixture's adapter already runs on the
    // other one.
    const QString systemDir = m_dir.filePath("system-empty");
    QDir().mkpath(systemDir);
    ASSERT_TRUE(DapTest::WriteFile(systemDir + "/option.ini",
                                   "[Option]\r\nCLOCKFINAL=\r\nEMULROM=\r\nEMULRAM=\r\n"
                                   "EMULCLOCK=\r\nEMULRESET=\r\n"));
    CDapClient client;
    ASSERT_TRUE(client.Start({"--dap"}, systemDir));
    const QString tvp = WriteUnbuiltWorkspace();
    ASSERT_FALSE(tvp.isEmpty());
    ASSERT_TRUE(client.Request("initialize").value("success").toBool());
    ASSERT_TRUE(client.Request("launch", {{"workspace", tvp}, {"device", "-G DO80Z520"}})
                    .value("success")
                    .toBool());
    // Taken without a wait: the warning has to arrive before the response to the launch.
    const QString output = client.Output();
    EXPECT_TRUE(output.contains("The hardware configuration is not set: " + systemDir +
                                "/option.ini has no CLOCKFINAL, EMULROM, EMULRAM, EMULCLOCK, "
                                "EMULRESET."))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Hardware > Hardware Configuration")) << output.toStdString();
    EXPECT_TRUE(client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, client.Finish());

    // A fresh system directory has nothing to warn of.
    ASSERT_TRUE(m_client.Request("initialize").value("success").toBool());
    ASSERT_TRUE(m_client.Request("launch", {{"workspace", tvp}, {"device", "-G DO80Z520"}})
                    .value("success")
                    .toBool());
    // The same workspace and device give no warning here, so the warning above came from the empty
    // keys of the system directory.
    EXPECT_FALSE(m_client.Output().contains("hardware configuration is not set"))
        << m_client.Output().toStdString();
    EXPECT_TRUE(m_client.Request("disconnect").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
}

// No "disconnect" is sent. Finish gives -1 when the process does not end in time, so 0 means that
// the adapter left by itself and in good order.
TEST_F(DapProtocolTest, TheEndOfInputEndsTheAdapter)
{
    ASSERT_TRUE(m_client.Request("initialize").value("success").toBool());
    EXPECT_EQ(0, m_client.Finish());
}

}  // namespace
