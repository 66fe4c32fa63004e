/*
 * Runs batch texts through CBatchInterpreter with real child processes and compares the collected
 * output. The fixture gives each test its own temporary directory, which serves as the batch's
 * working directory, so relative names and the prompt can be predicted. The texts mix CRLF and LF
 * line ends on purpose of the cases, and both have to work.
 */
#include "TestEnvironment.h"
#include "build/CBatchInterpreter.h"
#include "host/CChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BatchInterpreter : public testing::Test {
protected:
    // Every call uses a new child and interpreter, so neither the echo setting nor a changed
    // directory carries over to the next call.
    QString Run(const QString& text)
    {
        QString out;
        Host::CChildProcess child;
        CBatchInterpreter interpreter(child);
        interpreter.Run(text, m_dir.path(), [&](const QString& t) { out += t; });
        return out;
    }
    QString Prompt() const { return QDir(m_dir.path()).absolutePath() + ">"; }

    QTemporaryDir m_dir;
};

TEST_F(BatchInterpreter, EchoesCommandLinesAsTheWindowsInterpreterDoes)
{
    const QString out = Run("/bin/echo one\r\n@/bin/echo two\r\n@echo off\n/bin/echo three\n@echo "
                            "on\n/bin/echo four\r\n");
    // An echoed command is preceded by an empty line and the prompt. "two" lacks them because of
    // its @, "three" because echo is off.
    EXPECT_EQ(out, "\n" + Prompt() + "/bin/echo one\none\ntwo\nthree\n\n" + Prompt() +
                       "/bin/echo four\nfour\n");
}

TEST_F(BatchInterpreter, GuardLinesEndTheBatchAtAMissingFile)
{
    ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("here.rel"), "x"));
    // Both guards use relative names. The first finds its file and lets the batch continue; the
    // second, quoted because of the blank, ends it.
    const QString out =
        Run("@echo off\nif not exist here.rel exit\n@echo on\n/bin/echo after-here\r\n"
            "@echo off\nif not exist \"gone file.rel\" exit\n@echo on\n"
            "/bin/echo after-gone\r\n");
    EXPECT_TRUE(out.contains("after-here\n"));
    EXPECT_FALSE(out.contains("after-gone"));
}

TEST_F(BatchInterpreter, ChangesDirectoryAndIgnoresDriveLines)
{
    QDir(m_dir.path()).mkpath("sub dir");
    const QString out = Run("C:\r\ncd sub dir\r\n/bin/pwd\r\ncd \"no such\"\r\n/bin/pwd\r\n");
    // The canonical path is used because pwd may print the directory with symbolic links resolved.
    const QString sub = QDir(m_dir.filePath("sub dir")).canonicalPath();
    // The failed cd leaves the directory unchanged, so both pwd calls print the same path.
    EXPECT_EQ(out.count(sub + "\n"), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(CBatchInterpreter::kNoSuchDirectory));
}

TEST_F(BatchInterpreter, AProgramThatCannotStartGivesALineAndTheBatchGoesOn)
{
    const QString out =
        Run("@echo off\nno-such-compiler -c main.c\r\n./missing/tool x\r\n/bin/echo still\r\n");
    EXPECT_EQ(out, CBatchInterpreter::kNotRecognized.arg("no-such-compiler") +
                       CBatchInterpreter::kNotRecognized.arg("./missing/tool") + "still\n");
}

TEST_F(BatchInterpreter, NamesAreDataNeverCommands)
{
    const QString out =
        Run("@echo off\n/usr/bin/printf \"[%s]\\n\" \"a;touch x1\" \"b & touch x2\" \"c|touch x3\" "
            "$(touch x4) `touch x5` \"q\\\"uote\" >x6\r\n");
    // printf repeats its format for each argument, so every bracket pair is one argument as the
    // program received it. Quoted text stays whole, unquoted text splits at blanks, and \" gives a
    // plain quote.
    EXPECT_EQ(out, "[a;touch x1]\n[b & touch x2]\n[c|touch x3]\n[$(touch]\n[x4)]\n[`touch]\n"
                   "[x5`]\n[q\"uote]\n[>x6]\n");
    // A file here would mean that a touch or the redirection had been carried out.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(BatchInterpreter, ExitEndsTheBatch)
{
    EXPECT_EQ(Run("@/bin/echo a\r\n@exit\r\n@/bin/echo b\r\n"), "a\n");
}

}  // namespace
