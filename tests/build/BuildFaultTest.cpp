// Builds with the real SDCC toolchain where a tool's output is damaged or missing: each must be a
// build error with its reason, never an image reported as good.
#include "BuildTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace {

// A program whose image is about 14 KiB of HEX text.
QByteArray BigProgram()
{
    QByteArray text = "const unsigned char __code big[6000] = {";
    for (int i = 0; i < 6000; ++i) {
        text += QByteArray::number(i % 251) + (i + 1 < 6000 ? "," : "};\n");
    }
    return text + "void main(void) { volatile unsigned char x = big[3]; (void)x; }\n";
}

// Files this process and its children write stop growing at `bytes`, as on a full disk: a write
// past it fails (EFBIG) instead of raising SIGXFSZ.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

class BuildFault : public BuildTest {};

// A disk that fills up during the link. With --debug sdcc writes an intermediate file that its
// HEX converter finds cut short ("ERROR: Bad checksum in file big.ihx", sdcc exits 0); without it
// the HEX itself is cut short and nothing is said; with a little more room the HEX (about 14 KiB)
// is whole but its 16-byte rewrite (about 17 KiB) cannot be written. Each is a build error with
// its reason, and no image is left to be taken as up to date.
TEST_F(BuildFault, AFullDiskDuringTheLinkIsABuildError)
{
    const struct {
        const char* name;
        bool debug;
        rlim_t room;
        const char* reason;
    } rows[] = {
        {"converter input cut short", true, 10 * 1024, "ERROR: Bad checksum in file big.ihx"},
        {"linker output cut short", false, 10 * 1024,
         "The linked image is not usable and was deleted: "},
        {"rewrite cannot be written", true, 16 * 1024,
         "The linked image is not usable and was deleted: "},
    };
    for (const auto& r : rows) {
        const QString dir = QString(r.name).replace(' ', '_');
        Write(dir + "/big.c", BigProgram());
        WriteProject(dir, "big", {"big.c"});
        if (!r.debug) {
            Write(dir + "/big.tvp", Bytes(dir + "/big.tvp").replace("--debug ", ""));
        }
        Open(dir, "big");
        m_results.clear();
        m_build.Build();
        ASSERT_TRUE(WaitForBuild());
        ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
        const QByteArray good = Bytes(dir + "/big.hex");
        ASSERT_GT(good.size(), static_cast<int>(r.room));

        m_results.clear();
        ASSERT_TRUE(QFile::remove(Path(dir + "/big.hex")));  // the link runs again, the compile not
        {
            CFileSizeLimit limit(r.room);
            m_build.Build();
            ASSERT_TRUE(WaitForBuild()) << r.name;
        }
        const QString tab = BuildTab();
        EXPECT_EQ(m_results, QStringList{"error"}) << r.name << "\n" << tab.toStdString();
        EXPECT_TRUE(tab.contains(r.reason)) << r.name << "\n" << tab.toStdString();
        EXPECT_FALSE(tab.contains("Sum of Data")) << r.name;
        EXPECT_FALSE(QFileInfo::exists(Path(dir + "/big.hex"))) << r.name;
        EXPECT_FALSE(QFileInfo::exists(Path(dir + "/temp.hex"))) << r.name;

        // With room again the next Build links and gives the same image as before.
        m_results.clear();
        m_build.Build();
        ASSERT_TRUE(WaitForBuild());
        EXPECT_EQ(m_results, QStringList{"ok"}) << r.name;
        EXPECT_EQ(Bytes(dir + "/big.hex"), good) << r.name;
    }
}

}  // namespace

namespace {

QStringList FilesIn(const QString& dir)
{
    QStringList files = QDir(dir).entryList(QDir::Files);
    files.sort();
    return files;
}

// Clean after a real build: everything the build wrote goes, beside sources in subdirectories,
// outside the project and with more than one dot in their names too; files the user wrote that
// merely look like build output stay.
TEST_F(BuildFault, CleanDeletesOnlyWhatTheBuildProduced)
{
    Write("p/main.c", "extern int twice(int);\nextern int more(int);\n"
                      "void main(void) { volatile int x = twice(2) + more(3); (void)x; }\n");
    Write("p/sub/util.v1.c", "int twice(int a) { return 2 * a; }\n");
    Write("other/more.c", "int more(int a) { return a + 1; }\n");
    const QStringList userFiles{"hand.asm", "bootloader.hex", "custom.lnk", "README.map",
                                "notes.txt"};
    for (const QString& file : userFiles) {
        Write("p/" + file, "mine\n");
    }
    Write("other/keep.rel", "mine\n");
    WriteProject("p", "demo", {"main.c", "sub/util.v1.c", Path("other/more.c")});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    ASSERT_TRUE(QFileInfo::exists(Path("p/sub/util.v1.rel")));
    ASSERT_TRUE(QFileInfo::exists(Path("other/more.rel")));

    m_build.Clean();
    QStringList kept = userFiles + QStringList{"demo.tvp", "main.c"};
    kept.sort();
    EXPECT_EQ(FilesIn(Path("p")), kept);
    EXPECT_EQ(FilesIn(Path("p/sub")), QStringList{"util.v1.c"});
    EXPECT_EQ(FilesIn(Path("other")), (QStringList{"keep.rel", "more.c"}));
    for (const QString& file : userFiles) {
        EXPECT_EQ(Bytes("p/" + file), "mine\n") << file.toStdString();
    }
}

}  // namespace

namespace {

// SDCC marks the data of modules past the 26th with other letters than 'a' to 'z' in its memory
// layout; each of the 32 modules here holds one byte of direct data.
TEST_F(BuildFault, DataSizeCountsEveryModulePastTheTwentySixth)
{
    QStringList sources{"main.c"};
    Write("p/main.c", "void main(void) {}\n");
    for (int i = 1; i <= 32; ++i) {
        const QString name = QStringLiteral("m%1.c").arg(i);
        Write("p/" + name, QStringLiteral("volatile unsigned char __data v%1 = %1;\n").arg(i).toUtf8());
        sources << name;
    }
    WriteProject("p", "demo", sources);
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild(120000));
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    EXPECT_TRUE(BuildTab().contains("data : 32 bytes,")) << BuildTab().toStdString();
}

}  // namespace

namespace {

// The image never keeps code the project no longer has, nor misses code it compiled.
TEST_F(BuildFault, AnIncrementalBuildNeverLeavesAStaleImage)
{
    Write("p/main.c", "void main(void) { volatile unsigned char x = 1; (void)x; }\n");
    Write("p/extra.c", "const unsigned char __code table[64] = {1, 2, 3};\n"
                       "unsigned char pick(unsigned char i) { return table[i]; }\n");
    WriteProject("p", "demo", {"main.c", "extra.c"});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    const HexFacts both = ReadHexFacts(Bytes("p/demo.hex"));

    // A source taken out of the project is no longer linked, though every object is older.
    WriteProject("p", "demo", {"main.c"});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_FALSE(BuildTab().contains("Skipping ... Link")) << BuildTab().toStdString();
    const HexFacts alone = ReadHexFacts(Bytes("p/demo.hex"));
    EXPECT_LT(alone.highest, both.highest);

    // Nothing changed: the link is skipped.
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(BuildTab().contains("Skipping ... Link")) << BuildTab().toStdString();

    // A HEX dated in the future is linked again once a source was compiled.
    QFile hex(Path("p/demo.hex"));
    ASSERT_TRUE(hex.open(QIODevice::ReadWrite));
    ASSERT_TRUE(hex.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                QFileDevice::FileModificationTime));
    hex.close();
    SetAge(Path("p/main.rel"), 120);
    Write("p/main.c", "void main(void) { volatile unsigned char x = 2, y = 3; (void)x; (void)y; }\n");
    m_results.clear();
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"});
    EXPECT_FALSE(BuildTab().contains("Skipping ... Link")) << BuildTab().toStdString();
    EXPECT_NE(ReadHexFacts(Bytes("p/demo.hex")).sum, alone.sum);
}

}  // namespace

namespace {

// A project whose name holds a dot links and shows its data sizes from its own map.
TEST_F(BuildFault, AProjectNameWithADotLinks)
{
    Write("p/main.c", "volatile unsigned char __data a, b, c;\nvoid main(void) { a = b + c; }\n");
    WriteProject("p", "fw.v2", {"main.c"});
    Open("p", "fw.v2");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("p/fw.v2.hex")));
    EXPECT_TRUE(BuildTab().contains("data : 3 bytes,")) << BuildTab().toStdString();
}

}  // namespace

namespace {

// Compile (Ctrl+F6) takes the active document by its path: sources in a subdirectory and outside
// the project directory compile to an object beside them; a file of the same name that is not
// the project's source is not compiled.
TEST_F(BuildFault, CompileTakesSourcesInSubdirectoriesAndOutsideTheProject)
{
    Write("p/main.c", "void main(void) {}\n");
    Write("p/sub/util.c", "int twice(int x) { return 2 * x; }\n");
    Write("common/ext.c", "int thrice(int x) { return 3 * x; }\n");
    Write("elsewhere/util.c", "int twice(int x) { return 2 * x; }\n");
    WriteProject("p", "p", {"main.c", Path("p/sub/util.c"), Path("common/ext.c")});
    Open("p", "p");
    for (const char* source : {"p/sub/util.c", "common/ext.c", "p/main.c"}) {
        const QString document = Path(source);
        ASSERT_TRUE(m_build.CanCompile(document + "*")) << source;
        m_build.Compile(document + "*");
        ASSERT_TRUE(WaitForBuild()) << source;
        const QString object = document.chopped(2) + ".rel";
        EXPECT_TRUE(QFileInfo::exists(object)) << source << "\n" << BuildTab().toStdString();
        EXPECT_FALSE(BuildTab().contains("error")) << BuildTab().toStdString();
    }
    EXPECT_FALSE(m_build.CanCompile(Path("elsewhere/util.c")));
    EXPECT_FALSE(m_build.CanCompile(Path("p/mixed.h")));
}

}  // namespace
