// A program compiled by the host's SDCC (tests/fixtures/debuginfo/sample, see build.sh there):
// what the reader and the line table make of its .cdb and .hex is compared with a stored dump,
// and the queries the watch window and the stepping logic rely on are checked by name.
#include "DebugInfoDump.h"
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "seam/CHeadlessUi.h"

#include <gtest/gtest.h>

namespace {

const QString kSampleDir = QStringLiteral(KORVAN_FIXTURES "/debuginfo/sample/");
const QString kDumpPath = QStringLiteral(KORVAN_FIXTURES "/debuginfo/sample.dump");

class SdccSample : public testing::Test {
protected:
    void SetUp() override
    {
        m_ui.SetErrorSink([](const QString&) {});
        DebugProject project;
        project.directory = kSampleDir;
        project.name = "sample";
        project.hexFileName = "sample.hex";
        project.sources = {"sample.c", "util.c"};
        ASSERT_EQ(1, m_info.LoadDebugInfo(project));
    }

    CHeadlessUi m_ui;
    CDebugInfo m_info{m_ui};
};

TEST_F(SdccSample, MatchesStoredDump)
{
    const QString dump = "# records\n" + DumpCdbTable(m_info.Cdb().Table()) + "# line table\n" +
                         DumpLineTable(m_info.Lines());
    if (qEnvironmentVariableIsSet("KORVAN_UPDATE_DUMPS")) {
        ASSERT_TRUE(KorvanTest::WriteFile(kDumpPath, dump.toUtf8()));
        GTEST_SKIP() << "dump written to " << kDumpPath.toStdString();
    }
    EXPECT_EQ(QString::fromUtf8(KorvanTest::ReadFile(kDumpPath)).toStdString(), dump.toStdString());
}

TEST_F(SdccSample, AnswersWatchQueries)
{
    const CCdbReader& cdb = m_info.Cdb();
    EXPECT_EQ(1, cdb.CdbIsStruct("origin"));
    EXPECT_EQ(1, cdb.CdbIsPointerToStruct("cursor"));
    QString text;
    EXPECT_EQ(1, cdb.CdbStructNameOf("cursor", text));
    EXPECT_EQ("point", text);
    EXPECT_EQ(1, cdb.CdbArrayElementType("samples", text));
    EXPECT_EQ("SC", text);

    int offset = -1;
    EXPECT_EQ(1, cdb.CdbFindMember("point", "tag", offset, text));
    EXPECT_EQ(3, offset);
    EXPECT_EQ("DA4d,SC", text);

    // The local of scale() is found while the program counter is inside scale().
    EXPECT_EQ(1, cdb.CdbIsLocal("factor"));
    EXPECT_EQ(0, cdb.CdbIsLocal("i"));  // a register local has no address record
    const CdbRecord* local = nullptr;
    for (const CdbRecord& r : cdb.Table()) {
        if (r.RecordSpec == 'L' && r.LocalName == "factor") {
            local = &r;
        }
    }
    ASSERT_NE(nullptr, local);
    QString function;
    EXPECT_EQ(m_info.Lines().FindAddress("util.c", 3),
              cdb.CdbFunctionAt(m_info.Lines().FindAddress("util.c", 7), function));
    EXPECT_EQ(local->ScopeName, function);
}

TEST_F(SdccSample, PlacesLinesAndStepsOverCalls)
{
    const CLineTable& lines = m_info.Lines();
    // Every C line record that starts code is found at its own address.
    for (const CdbRecord& r : m_info.Cdb().Table()) {
        if (r.RecordSpec == 'C' && lines.EntryIndexOf(static_cast<int>(r.Address)) >= 0) {
            QString file;
            int exact = 0;
            const int line = lines.FindLine(static_cast<int>(r.Address), file, exact);
            EXPECT_EQ(1, exact) << r.Line;
            EXPECT_GE(line, r.Line);  // the greatest line at a shared address is shown
        }
    }
    // The lines of the second module have their code although its line numbers overlap those
    // of sample.c (line 18 here, line 19 there).
    for (int line : {12, 14, 17, 18, 21, 22, 24, 25}) {
        EXPECT_GT(lines.FindAddress("util.c", line), 0x12F) << line;
    }
    // origin.x = scale(3, 4) calls scale through an LCALL; the step-over breakpoint goes after it.
    const int call = lines.LineHasCall("sample.c", 32);
    ASSERT_GT(call, 0);
    EXPECT_EQ(0x12, lines.CodeByte(call - 3));
    EXPECT_EQ(1, lines.LineHasOpcode("util.c", 10, 0x22));

    // The endless loop at the end of main is a line that exits to itself.
    std::vector<int> exits;
    const int loop = lines.FindAddress("sample.c", 36);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(1, lines.LineExits(loop, exits));
    EXPECT_EQ(std::vector<int>{loop}, exits);
}

}  // namespace
