// Stop Build against a tool that hangs: the tool's whole process group ends, BUILD says so, what
// the step was writing is deleted, the build counts as failed, and the next build runs normally.
#include "BuildTestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Alive and not a zombie (a container's init may never reap the orphaned child).
bool ProcessRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

class BuildStop : public BuildTest {
protected:
    // A compiler that runs the real one, except that while <dir>/hang-compile (for -c) or
    // <dir>/hang-link (otherwise) exists it writes half of its output, starts a child of its own
    // and waits for it; both pids go to <dir>/pids.
    void WriteHangingCompiler(const QString& dir)
    {
        const QString tool = Path(dir + "/cc");
        Write(dir + "/cc",
              "#!/bin/sh\n"
              "case \" $* \" in *\" -c \"*) step=compile out=main.rel ;; *) step=link "
              "out=hang.hex ;; esac\n"
              "if [ -e hang-$step ]; then\n"
              "  echo half > $out\n"
              "  sleep 600 & echo $$ $! > pids\n"
              "  wait\n"
              "fi\n"
              "exec '" KORVAN_BUILD_ROOT "/bin/new/rozod' \"$@\"\n");
        QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
        WriteProject(dir, "hang", {"main.c"});
        Write(dir + "/hang.tvp", Bytes(dir + "/hang.tvp")
                                     .replace("CompilerPath=C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE",
                                              "CompilerPath=" + tool.toUtf8()));
        Write(dir + "/main.c", "void main(void) { for (;;) {} }\n");
    }

    QList<qint64> Pids(const QString& dir) const
    {
        QList<qint64> pids;
        for (const QByteArray& word : Bytes(dir + "/pids").simplified().split(' ')) {
            if (word.toLongLong() > 0) {
                pids << word.toLongLong();
            }
        }
        return pids;
    }
};

TEST_F(BuildStop, StopBuildEndsTheHungToolAndLeavesNoHalfWrittenOutput)
{
    const struct {
        const char* step;
        const char* output;
    } rows[] = {{"compile", "main.rel"}, {"link", "hang.hex"}};
    for (const auto& r : rows) {
        const QString dir = r.step;
        WriteHangingCompiler(dir);
        Open(dir, "hang");
        if (QString(r.step) == "link") {
            m_build.Build();  // objects in place: the next Build only links
            ASSERT_TRUE(WaitForBuild()) << BuildTab().toStdString();
            ASSERT_TRUE(QFile::remove(Path(dir + "/hang.hex")));
        }
        Write(dir + "/hang-" + r.step, "");
        m_results.clear();
        EXPECT_FALSE(m_build.CanStopBuild());
        m_build.Build();
        ASSERT_TRUE(KorvanTest::WaitUntil([&] { return Pids(dir).size() == 2; }, 30000))
            << r.step << BuildTab().toStdString();
        EXPECT_TRUE(m_build.CanStopBuild());
        EXPECT_FALSE(m_build.CanBuild());
        const QList<qint64> pids = Pids(dir);
        ASSERT_EQ(pids.size(), 2);
        m_build.StopBuild();
        ASSERT_TRUE(WaitForBuild(30000)) << r.step;

        const QString tab = BuildTab();
        EXPECT_TRUE(tab.contains(QStringLiteral("Build stopped: the %1 step was ended").arg(r.step)))
            << tab.toStdString();
        EXPECT_EQ(m_results, QStringList{"error"}) << r.step;
        EXPECT_EQ(m_state.Value(), 0);
        EXPECT_FALSE(QFileInfo::exists(Path(dir + "/" + r.output))) << r.step;
        for (qint64 pid : pids) {
            EXPECT_TRUE(KorvanTest::WaitUntil([pid] { return !ProcessRuns(pid); }, 10000))
                << r.step << ": process " << pid << " still runs";
        }

        // Nothing of the stopped build is left over: the next Build compiles and links.
        ASSERT_TRUE(QFile::remove(Path(dir + "/hang-" + r.step)));
        m_results.clear();
        ASSERT_TRUE(m_build.CanBuild());
        m_build.Build();
        ASSERT_TRUE(WaitForBuild());
        EXPECT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
        EXPECT_TRUE(QFileInfo::exists(Path(dir + "/hang.hex"))) << r.step;
    }
}

}  // namespace
