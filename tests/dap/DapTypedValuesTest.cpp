// The adapter's variables on tests/fixtures/debug/typed.c against rariro-sim: values as C prints
// them, locals of a static function and its frame name, memory references that read the
// variable's own bytes, and setVariable that resolves the name to a symbol before writing.
#include "DapClient.h"
#include "DapTestSupport.h"
#include "TestEnvironment.h"
#include "support/link/SimulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using DapTest::Body;
using DapTest::CDapClient;

class DapTypedValuesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.Start({"--device", "DO80Z520"})) << m_sim.Output().toStdString();
        m_project = m_dir.filePath("typed") + u'/';
        const QString error =
            DapTest::PrepareWorkspace(m_project, KORVAN_FIXTURES "/debug/typed.c", "typed",
                                      m_dir.filePath("system"), m_sim.LinkPath());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_client.Start({"--dap"}, m_dir.filePath("system")));
        ASSERT_TRUE(m_client.Request("initialize", {{"adapterID", "korvan-8051"}})
                        .value("success")
                        .toBool());
        const QJsonObject launch = m_client.Request(
            "launch",
            {{"workspace", m_project + "typed.tvp"}, {"build", true}, {"port", m_sim.LinkPath()}},
            120000);
        ASSERT_TRUE(launch.value("success").toBool()) << m_client.Output().toStdString();
        const QString source = m_project + "typed.c";
        DapTest::SetBreakpoints(m_client, source,
                                {DapTest::MarkedLine(source, "/* helper body */")});
        ASSERT_TRUE(m_client.Request("configurationDone").value("success").toBool());
        ASSERT_EQ(u"breakpoint",
                  Body(m_client.Event("stopped", 30000)).value("reason").toString())
            << m_client.Output().toStdString();
    }
    std::map<QString, QJsonObject> Scope(const QString& name)
    {
        return DapTest::Variables(m_client, DapTest::ScopeReference(m_client, name));
    }
    QJsonObject SetGlobal(const QString& name, const QString& value)
    {
        return m_client.Request("setVariable",
                                {{"variablesReference",
                                  DapTest::ScopeReference(m_client, "Globals")},
                                 {"name", name},
                                 {"value", value}});
    }
    QByteArray Read(const QString& reference, int count)
    {
        const QJsonObject read =
            m_client.Request("readMemory", {{"memoryReference", reference}, {"count", count}});
        return QByteArray::fromBase64(Body(read).value("data").toString().toLatin1());
    }

    LinkTest::CSimulatorProcess m_sim;
    QTemporaryDir m_dir;
    QString m_project;
    CDapClient m_client;
};

TEST_F(DapTypedValuesTest, VariablesShowTheProgramsValuesAndLeadToTheirBytes)
{
    const QJsonArray frames = DapTest::Frames(m_client);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(u"helper", frames[0].toObject().value("name").toString());  // a static function

    auto locals = Scope("Locals");
    EXPECT_EQ(u"1000 (0x3e8)", locals["local_i"].value("value").toString());
    EXPECT_EQ(u"22 (0x16)", locals["shadow"].value("value").toString());
    EXPECT_EQ(u"0 (0x0)", locals["a"].value("value").toString());  // in registers

    auto globals = Scope("Globals");
    EXPECT_EQ(u"-5 (0xfffb)", globals["g_si"].value("value").toString());
    EXPECT_EQ(u"1.5 (0x3fc00000)", globals["g_f"].value("value").toString());
    EXPECT_EQ(u"3735928559 (0xdeadbeef)", globals["g_ul"].value("value").toString());
    EXPECT_EQ(u"77 (0x4d)", globals["f_static"].value("value").toString());
    EXPECT_TRUE(globals["xp"].value("value").toString().endsWith(u"(xdata)"));
    const auto record = DapTest::Variables(m_client, globals["x_rec"].value("variablesReference").toInt());
    EXPECT_EQ(u"4660 (0x1234)", record.at("ival").value("value").toString());
    const auto array = DapTest::Variables(m_client, globals["x_arr"].value("variablesReference").toInt());
    EXPECT_EQ(8u, array.size());
    EXPECT_EQ(u"-17 (0xffef)", array.at("[7]").value("value").toString());

    // The memory references read the variables' own bytes.
    EXPECT_EQ(Read(globals["g_ul"].value("memoryReference").toString(), 4).toHex(),
              QByteArray("efbeadde"));
    const QString member = record.at("ival").value("memoryReference").toString();
    EXPECT_TRUE(member.startsWith(u"xdata:0x")) << member.toStdString();
    EXPECT_EQ(Read(member, 2).toHex(), QByteArray("3412"));

    // A read longer than the memory window's 512 bytes comes whole.
    const QJsonObject wide =
        m_client.Request("readMemory", {{"memoryReference", "xdata:0x0000"}, {"count", 1024}});
    const QByteArray xdata = QByteArray::fromBase64(Body(wide).value("data").toString().toLatin1());
    EXPECT_EQ(1024, xdata.size());
    EXPECT_EQ(0, Body(wide).value("unreadableBytes").toInt(-1));
    EXPECT_TRUE(xdata.contains(QByteArray::fromHex("0a00f5ff0c00f3ff")));  // x_arr's first four

    const QJsonObject evaluated =
        m_client.Request("evaluate", {{"expression", "p_x->l"}, {"context", "watch"}});
    EXPECT_EQ(u"-7 (0xfffffff9)", Body(evaluated).value("result").toString());

    // Asked for again in the same stop, a structure keeps its reference: a client refreshing
    // its view does not make the adapter hold one more node each time.
    EXPECT_EQ(globals["x_rec"].value("variablesReference").toInt(),
              Scope("Globals")["x_rec"].value("variablesReference").toInt());
}

TEST_F(DapTypedValuesTest, SetVariableWritesOnlyAResolvedSymbolAndWhatFitsIt)
{
    const QJsonObject written = SetGlobal("g_si", "-7");
    ASSERT_TRUE(written.value("success").toBool()) << QJsonDocument(written).toJson().constData();
    EXPECT_EQ(u"-7 (0xfff9)", Body(written).value("value").toString());
    EXPECT_EQ(u"-7 (0xfff9)", Scope("Globals")["g_si"].value("value").toString());

    for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
             {"g_si,7", "7"},       // no name of the program: nothing is written
             {"no_such", "1"},
             {"x_rec", "1"},        // a structure is no single value
             {"g_si", "70000"},     // does not fit an int
             {"g_uc", "-1"}}) {
        EXPECT_FALSE(SetGlobal(name, value).value("success").toBool(true)) << name.toStdString();
    }
    auto globals = Scope("Globals");
    EXPECT_EQ(u"-7 (0xfff9)", globals["g_si"].value("value").toString());
    EXPECT_EQ(u"200 (0xc8)", globals["g_uc"].value("value").toString());
}

// A session that breaks off (the emulator goes away) ends the launched program with a non-zero
// code and says so; an end the client asks for is code 0 (the session tests).
TEST_F(DapTypedValuesTest, ALostLineEndsTheProgramWithANonZeroCode)
{
    m_sim.Stop();
    m_client.Request("next", {{"threadId", 1}});
    const QJsonObject exited = m_client.Event("exited", 60000);
    ASSERT_FALSE(exited.isEmpty()) << m_client.Output().toStdString();
    EXPECT_EQ(1, Body(exited).value("exitCode").toInt());
    EXPECT_TRUE(m_client.Output().contains("ended without a request"))
        << m_client.Output().toStdString();
}

}  // namespace
