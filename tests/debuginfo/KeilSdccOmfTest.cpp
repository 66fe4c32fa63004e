// The OMF-51 file the host's SDCC linker writes beside its .cdb (tests/fixtures/debuginfo/
// sdcc_omf, see build.sh there): plain OMF-51 without the KEIL debug records (its debug items are
// record 0x12), so it gives scopes and code but no lines or symbols. It must load as it is, match
// its stored dump, and place the functions where the .cdb of the same link does.
#include "KeilDump.h"
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CKeilReader.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kOmfPath = QStringLiteral(KORVAN_FIXTURES "/debuginfo/sdcc_omf/sample.omf");
const QString kDumpPath = QStringLiteral(KORVAN_FIXTURES "/debuginfo/sdcc_omf/sample.omf.dump");
const QString kSampleDir = QStringLiteral(KORVAN_FIXTURES "/debuginfo/sample/");

class SdccOmf : public testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray file = KorvanTest::ReadFile(kOmfPath);
        ASSERT_FALSE(file.isEmpty());
        m_reader.KeilParse(file);
    }
    CKeilReader m_reader;
};

TEST_F(SdccOmf, MatchesStoredDump)
{
    const QString dump = DumpKeilItems(m_reader.Items());
    if (qEnvironmentVariableIsSet("KORVAN_UPDATE_DUMPS")) {
        ASSERT_TRUE(KorvanTest::WriteFile(kDumpPath, dump.toUtf8()));
        GTEST_SKIP() << "dump written to " << kDumpPath.toStdString();
    }
    EXPECT_EQ(QString::fromUtf8(KorvanTest::ReadFile(kDumpPath)).toStdString(), dump.toStdString());
    EXPECT_TRUE(m_reader.LineItems().empty());
}

TEST_F(SdccOmf, FunctionsLieWhereTheCdbFilePutsThem)
{
    CHeadlessUi ui;
    CCdbReader cdb(ui);
    cdb.CdbParse(KorvanTest::ReadFile(kSampleDir + "sample.cdb").toStdString(), {});
    for (const char* function : {"main", "scale", "checksum"}) {
        const int64_t end = cdb.CdbFunctionEnd(function);
        QString name;
        const int64_t start = cdb.CdbFunctionAt(static_cast<uint32_t>(end), name);
        ASSERT_EQ(name, function);
        for (int64_t address : {start + 1, end}) {
            QString keil;
            EXPECT_EQ(m_reader.KeilFunctionAt(static_cast<int>(address), keil), start) << function;
            EXPECT_EQ(keil, function) << function;
        }
    }
}

TEST_F(SdccOmf, ASessionLoadsItAsTheObjectFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(kOmfPath, dir.filePath("sample.exe")));
    ASSERT_TRUE(QFile::copy(kSampleDir + "sample.hex", dir.filePath("sample.hex")));
    DebugProject project;
    project.compilerStyle = kStyleKeil;
    project.directory = dir.path() + "/";
    project.name = "sample";
    project.hexFileName = "sample.hex";
    CHeadlessUi ui;
    CDebugInfo info(ui);
    CKeilReader reader;
    info.SetReader(kStyleKeil, &reader);
    ASSERT_EQ(info.LoadDebugInfo(project), 1);
    EXPECT_EQ(reader.Items().size(), m_reader.Items().size());
    EXPECT_GT(info.CodeTop(), 0x100);
    EXPECT_EQ(info.Lines().EntryCount(), 0);  // no KEIL line records
    EXPECT_FALSE(reader.LookUpSymbol("total", 0).Found());
    EXPECT_TRUE(ui.Messages().isEmpty());
}

}  // namespace
