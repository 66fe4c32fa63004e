// A project whose directory, name and source names hold blanks, quotes, '$', ';', '&', '|',
// backquotes and parentheses builds, and nothing in a name is ever run.
#include "BuildTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

class HostileNames : public BuildTest {
protected:
    void SetUp() override
    {
        // The bait: a program that records every run. A shell reading any of the names below
        // would run it.
        const QString bin = Path("bait-bin");
        QDir().mkpath(bin);
        m_marker = Path("bait-ran.txt");
        const QString bait = bin + "/korvanpwn";
        Write("bait-bin/korvanpwn", "#!/bin/sh\necho \"$0 $*\" >> '" + m_marker.toUtf8() + "'\n");
        QFile::setPermissions(bait, QFile::permissions(bait) | QFileDevice::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ":" + m_path);
    }

    void TearDown() override { qputenv("PATH", m_path); }

    QString m_marker;
    QByteArray m_path;
};

const QString kDir = QStringLiteral("we $x;y&z|w 'q\" dir");
const QString kName = QStringLiteral("pro ject$x&y");

TEST_F(HostileNames, TheBaitRunsWhenAShellReadsAName)
{
    // The control: the same names do run the bait through a shell, so its silence below means
    // something.
    QProcess shell;
    shell.start("/bin/sh", {"-c", "echo a;korvanpwn;b"});
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_TRUE(QFileInfo::exists(m_marker));
}

TEST_F(HostileNames, ProjectBuildsAndNothingInANameRuns)
{
    const QStringList cFiles{"ma in$(korvanpwn).c", "a;korvanpwn;b.c", "c&korvanpwn&d.c",
                             "e|korvanpwn|f.c", "g`korvanpwn`\"h.c"};
    const QString header = "we'ird&korvanpwn.h";
    const QString asmFile = "u;til &korvanpwn.asm";
    Write(kDir + "/" + header,
          "unsigned char f1(void);\nunsigned char f2(void);\nunsigned char f3(void);\n"
          "unsigned char f4(void);\nunsigned char twice(unsigned char v);\n");
    Write(kDir + "/" + cFiles[0], "#include <DO80Z520.h>\n#include \"" + header.toUtf8() +
                                      "\"\nvoid main(void)\n{\n    P1 = twice(f1() + f2() + "
                                      "f3() + f4());\n    for (;;) {\n    }\n}\n");
    for (int i = 1; i < cFiles.size(); ++i) {
        Write(kDir + "/" + cFiles[i],
              QStringLiteral("unsigned char f%1(void)\n{\n    return %1;\n}\n").arg(i).toUtf8());
    }
    Write(kDir + "/" + asmFile, "\t.module util\n\t.globl _twice\n\t.area CSEG (CODE)\n_twice:\n"
                                "\tmov\ta,dpl\n\tadd\ta,dpl\n\tmov\tdpl,a\n\tret\n");
    WriteProject(kDir, kName, QStringList(cFiles) << header << asmFile);
    Open(kDir, kName);

    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_EQ(m_results, QStringList{"ok"}) << tab.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_marker)) << KorvanTest::ReadFile(m_marker).toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path(kDir + "/" + kName + ".hex")));
    const QStringList compiled = QStringList(cFiles) << asmFile;
    for (const QString& source : compiled) {
        EXPECT_TRUE(QFileInfo::exists(Path(kDir + "/" + source.section('.', 0, -2) + ".rel")))
            << source.toStdString();
    }
    // The map names the modules of every source: all of them were linked.
    const QByteArray map = Bytes(kDir + "/" + kName + ".map");
    for (const char* symbol : {"_f1", "_f2", "_f3", "_f4", "_twice", "_main"}) {
        EXPECT_TRUE(map.contains(symbol)) << symbol;
    }

    // An error in such a file still leads to it.
    QByteArray broken = Bytes(kDir + "/" + cFiles[2]);
    broken.replace("return 2;", "return 2");
    Write(kDir + "/" + cFiles[2], broken);
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString line = BuildTab().section(cFiles[2] + ":", 1).section(u'\n', 0, 0);
    ASSERT_FALSE(line.isEmpty()) << BuildTab().toStdString();
    EXPECT_TRUE(m_build.OpenDiagnostic(cFiles[2] + ":" + line));
    EXPECT_EQ(m_openedPath, Path(kDir + "/" + cFiles[2]));
    EXPECT_EQ(m_openedLine, 4 - 1);
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}

// Sources named like options reach every tool as files ("./-rf.c"), never as options.
TEST_F(HostileNames, SourcesNamedLikeOptionsBuild)
{
    const QString mainFile = "-rf.c";
    const QString other = "--version.c";
    const QString asmFile = "-o.asm";
    Write("opt/" + mainFile,
          "#include <DO80Z520.h>\nunsigned char f1(void);\nunsigned char twice(unsigned char v);\n"
          "void main(void)\n{\n    P1 = twice(f1());\n    for (;;) {\n    }\n}\n");
    Write("opt/" + other, "unsigned char f1(void)\n{\n    return 1;\n}\n");
    Write("opt/" + asmFile, "\t.module util\n\t.globl _twice\n\t.area CSEG (CODE)\n_twice:\n"
                            "\tmov\ta,dpl\n\tadd\ta,dpl\n\tmov\tdpl,a\n\tret\n");
    WriteProject("opt", "opt", {mainFile, other, asmFile});
    Open("opt", "opt");

    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("opt/opt.hex"))) << BuildTab().toStdString();
    const QByteArray map = Bytes("opt/opt.map");
    for (const char* symbol : {"_f1", "_twice", "_main"}) {
        EXPECT_TRUE(map.contains(symbol)) << symbol;
    }
}

}  // namespace
