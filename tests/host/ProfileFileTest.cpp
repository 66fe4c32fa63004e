/*
 * Checks reading and writing of INI-style profile files that may come from Windows programs. The
 * static calls of CProfileFile work on the file directly, while an object is loaded, changed in
 * memory and then saved. Most tests write exact bytes, make a change and compare the whole file,
 * because everything outside the changed line must stay byte for byte. Others make the write fail
 * or offer files that cannot be read, and expect the old content to survive.
 */
#include "host/ProfileFile.h"
#include "TestEnvironment.h"
#include "host/AtomicFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using KorvanTest::ReadFile;
using KorvanTest::WriteFile;

namespace {

// gtest builds a new fixture for each test, so every test starts with an empty directory that is
// removed afterwards.
class ProfileFileTest : public testing::Test {
protected:
    QString Path(const QString& name = "p.ini") const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A workspace as a Windows program writes it: CRLF, other letter case, blanks around '='.
const QByteArray kWindowsFile = "[Source File]\r\n"
                                "COUNT=2\r\n"
                                "1=Main.c\r\n"
                                "2 = C:\\Work\\Util.c  \r\n"
                                "\r\n"
                                "[OPTION]\r\n"
                                "device=-G DO80Z520\r\n";

TEST_F(ProfileFileTest, ReadsWindowsFileWithoutRegardToCase)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    // Each lookup differs from the file in letter case, or names something absent and must return
    // the default. The value of key 2 must lose the blanks on both of its sides.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"source file", "count", "2"},
        {"SOURCE FILE", "1", "Main.c"},
        {"source file", "2", "C:\\Work\\Util.c"},
        {"Option", "Device", "-G DO80Z520"},
        {"Option", "Missing", "dflt"},
        {"NoSuch", "count", "dflt"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CProfileFile::ReadString(Path(), r.section, r.key, "dflt"), r.value)
            << r.section << "/" << r.key;
    }
    // The same text with LF line ends reads the same.
    QByteArray lf = kWindowsFile;
    lf.replace("\r\n", "\n");
    ASSERT_TRUE(WriteFile(Path("lf.ini"), lf));
    EXPECT_EQ(CProfileFile::ReadString(Path("lf.ini"), "source file", "2"), "C:\\Work\\Util.c");
}

TEST_F(ProfileFileTest, WritesReplaceInPlaceAppendToSectionOrAddSection)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "source file", "count", "3"));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "source file", "3", "Extra.c"));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "watch", "count", "0"));
    // A replaced value keeps the stored spelling of its key, here COUNT. A new key goes behind the
    // last entry of its section, before the blank line, and a new section goes to the end of the
    // file in the caller's spelling.
    EXPECT_EQ(ReadFile(Path()), "[Source File]\r\n"
                                "COUNT=3\r\n"
                                "1=Main.c\r\n"
                                "2 = C:\\Work\\Util.c  \r\n"
                                "3=Extra.c\r\n"
                                "\r\n"
                                "[OPTION]\r\n"
                                "device=-G DO80Z520\r\n"
                                "[watch]\r\n"
                                "count=0\r\n");
}

TEST_F(ProfileFileTest, WriteWithoutValueDeletesKeyAndSectionsCanBeRemoved)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    // A value of nullopt means delete, which is different from writing an empty value.
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "Source File", "1", std::nullopt));
    CProfileFile f(Path());
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.Contains("source file", "1"));
    // Keys are listed in file order and in their stored spelling.
    EXPECT_EQ(f.Keys("source file"), (QStringList{"COUNT", "2"}));

    ASSERT_TRUE(CProfileFile::RemoveSection(Path(), "source FILE"));
    // The static call changed the file, not the object, whose content is still from before the
    // removal; it has to be loaded again.
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.HasSection("Source File"));
    EXPECT_EQ(f.Read("option", "device"), "-G DO80Z520");

    // Deleting from a file that does not exist does not create it.
    ASSERT_TRUE(CProfileFile::WriteString(Path("none.ini"), "a", "b", std::nullopt));
    EXPECT_FALSE(QFile::exists(Path("none.ini")));
}

TEST_F(ProfileFileTest, ValuesAreLimitedTo299Characters)
{
    const QString longValue(400, u'x');
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "s", "k", longValue));
    // Of the 400 characters written, a read returns the first 299.
    EXPECT_EQ(CProfileFile::ReadString(Path(), "s", "k"), QString(299, u'x'));
    // The file keeps the whole value: only reads are limited.
    EXPECT_TRUE(ReadFile(Path()).contains(longValue.toLatin1()));
}

TEST_F(ProfileFileTest, LineBreaksInValuesCannotForgeKeysOrSections)
{
    ASSERT_TRUE(
        CProfileFile::WriteString(Path(), "watch", "1", "a\r\n[Option]\nCompilerPath=/bin/x"));
    CProfileFile f(Path());
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.HasSection("Option"));
    // Each CR and each LF turns into one blank: the CR LF after "a" gives two, the single LF after
    // "[Option]" gives one. The whole text thus stays on one line as one value.
    EXPECT_EQ(f.Read("watch", "1"), "a  [Option] CompilerPath=/bin/x");
}

TEST_F(ProfileFileTest, FailedWriteAtAnyPointLeavesPreviousFileWhole)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    // The fault points run from the very start to beyond the end: the new content has only 84
    // bytes, so at 1000 the write must still fail and keep the old file.
    for (qint64 failAt : {0, 1, 10, 60, 1000}) {
        Host::SetAtomicWriteFaultForTesting([failAt](const QString&) { return failAt; });
        // EXPECT and not ASSERT, so that a failed check cannot leave the test before the fault is
        // cleared.
        EXPECT_FALSE(CProfileFile::WriteString(Path(), "Option", "Device", "-G ORDA"));
        Host::SetAtomicWriteFaultForTesting({});
        EXPECT_EQ(ReadFile(Path()), kWindowsFile) << failAt;
        // The directory listing shows that a failed write leaves no temporary file next to the
        // profile.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"p.ini"}) << failAt;
    }
    EXPECT_TRUE(CProfileFile::WriteString(Path(), "Option", "Device", "-G ORDA"));
    EXPECT_EQ(CProfileFile::ReadString(Path(), "option", "device"), "-G ORDA");
}

TEST_F(ProfileFileTest, UnreadableFileIsNotReplaced)
{
    // A directory where the profile should be: reads give defaults, writes fail and change nothing.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.ini"));
    EXPECT_EQ(CProfileFile::ReadString(Path("dir.ini"), "s", "k", "d"), "d");
    EXPECT_FALSE(CProfileFile::WriteString(Path("dir.ini"), "s", "k", "v"));
    EXPECT_TRUE(QFileInfo(Path("dir.ini")).isDir());
    // A directory that does not exist.
    EXPECT_FALSE(CProfileFile::WriteString(Path("no/such/dir.ini"), "s", "k", "v"));
    // A FIFO: opening it must not wait for a writer, and it is not replaced by a file.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo.ini")).constData(), 0600), 0);
    // With no writer at the other end, a plain blocking open for reading would hang the test here.
    CProfileFile fifo(Path("fifo.ini"));
    EXPECT_FALSE(fifo.Load());
    EXPECT_EQ(fifo.LoadError(), "not a regular file");
    EXPECT_FALSE(CProfileFile::WriteString(Path("fifo.ini"), "s", "k", "v"));
    EXPECT_FALSE(QFileInfo(Path("fifo.ini")).isFile());
}

TEST_F(ProfileFileTest, FirstOfDuplicateSectionsAndKeysIsUsed)
{
    // Sections a and A are the same name, so the second one is hidden altogether: j exists only
    // there and reads as empty.
    ASSERT_TRUE(WriteFile(Path(), "[a]\nk=1\nk=2\n[A]\nk=3\nj=4\n"));
    EXPECT_EQ(CProfileFile::ReadString(Path(), "a", "k"), "1");
    EXPECT_EQ(CProfileFile::ReadString(Path(), "a", "j"), "");
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "A", "K", "9"));
    // The write goes to the same entry that reads use, the first one. Changing a later duplicate
    // would have no visible effect.
    EXPECT_EQ(ReadFile(Path()), "[a]\nk=9\nk=2\n[A]\nk=3\nj=4\n");
}

// --- encodings: profile text is kept as the bytes it was read from ---

enum class Form { Ansi, Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16Le };

// The bytes of `text` as a file in that form would hold them (ANSI as Latin-1).
QByteArray Encode(const QString& text, Form form)
{
    QByteArray bytes;
    const auto units = [&](bool bigEndian) {
        for (const QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo);
            bytes.append(bigEndian ? lo : hi);
        }
    };
    switch (form) {
    case Form::Ansi:
        return text.toLatin1();
    case Form::Utf8:
        return text.toUtf8();
    case Form::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Form::Utf16LeBom:
        // The byte order mark has to be set before the units are appended, as the assignment
        // replaces the content.
        bytes = "\xFF\xFE";
        units(false);
        return bytes;
    case Form::Utf16BeBom:
        bytes = "\xFE\xFF";
        units(true);
        return bytes;
    case Form::Utf16Le:
        units(false);
        return bytes;
    }
    // Each case above returns, so this is reached only with a value outside the enumeration.
    return bytes;
}

// A workspace with a non-ASCII path, blanks around one '=' and a blank separator line.
QString WorkspaceText(const QString& nl, bool finalLineEnd)
{
    // The Option section comes last on purpose: a key added to it lands at the end of the file,
    // where the final line end may be missing.
    return "[Source File]" + nl + "count=2" + nl +
           QStringLiteral("1=C:\\Arbeit\\M\u00fcller\\main.c") + nl + "2 = util.c  " + nl + nl +
           "[Option]" + nl + "Device=-G DO80Z520" + nl + "COM=COM1" +
           (finalLineEnd ? nl : QString());
}

TEST_F(ProfileFileTest, RewritesOnlyTheChangedLineInTheFilesOwnEncoding)
{
    const struct {
        const char* name;
        Form form;
        QString nl;
        bool finalLineEnd;
    } rows[] = {
        {"windows_ansi", Form::Ansi, "\r\n", true},
        {"utf8", Form::Utf8, "\r\n", true},
        {"utf8_with_bom", Form::Utf8Bom, "\r\n", true},
        {"utf16le_with_bom", Form::Utf16LeBom, "\r\n", true},
        {"utf16be_with_bom", Form::Utf16BeBom, "\r\n", true},
        {"utf16le_without_bom", Form::Utf16Le, "\r\n", true},
        {"lf_without_final_line_end", Form::Utf8, "\n", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A file for each row, so that no row sees the changes of another.
        const QString path = Path(QString(r.name) + ".tvp");
        const QString text = WorkspaceText(r.nl, r.finalLineEnd);
        const QByteArray original = Encode(text, r.form);
        ASSERT_TRUE(WriteFile(path, original));

        CProfileFile file(path);
        ASSERT_TRUE(file.Load());
        EXPECT_EQ(file.Read("source file", "1"), QStringLiteral("C:\\Arbeit\\M\u00fcller\\main.c"));
        EXPECT_EQ(file.Read("option", "com"), "COM1");
        // Writing every key's own value, and deleting a key that is not there, changes nothing.
        for (const QString section : {"Source File", "Option"}) {
            for (const QString& key : file.Keys(section)) {
                ASSERT_TRUE(CProfileFile::WriteString(path, section, key, file.Read(section, key)));
            }
        }
        ASSERT_TRUE(CProfileFile::WriteString(path, "Option", "NoSuchKey", std::nullopt));
        // This includes the line "2 = util.c  ": its value reads as "util.c", and writing that
        // back must not tidy up the blanks.
        EXPECT_EQ(ReadFile(path), original);

        // One changed key changes its line; a new key is appended in the file's encoding and
        // with the file's line end.
        ASSERT_TRUE(CProfileFile::WriteString(path, "Option", "Device", "-G ORDA"));
        ASSERT_TRUE(CProfileFile::WriteString(path, "Option", "Ziel",
                                              QStringLiteral("D:\\Gr\u00f6\u00dfe\\out")));
        QString expected = text;
        expected.replace("-G DO80Z520", "-G ORDA");
        // If the last line has no line end, one is added first, as the new key would otherwise run
        // on behind "COM=COM1". The new line itself gets a line end in either case.
        expected += (r.finalLineEnd ? QString() : r.nl) +
                    QStringLiteral("Ziel=D:\\Gr\u00f6\u00dfe\\out") + r.nl;
        // Comparing with the encoded text also shows that a byte order mark is kept, and that none
        // is added where there was none.
        EXPECT_EQ(ReadFile(path), Encode(expected, r.form));
        EXPECT_EQ(CProfileFile::ReadString(path, "option", "ziel"),
                  QStringLiteral("D:\\Gr\u00f6\u00dfe\\out"));
    }
}

TEST_F(ProfileFileTest, Utf8PathsInAFileWithOneAnsiByteKeepTheirSources)
{
    // Sources named in UTF-8 by this host, and one option edited on Windows in ANSI.
    const QString first = m_dir.filePath(QStringLiteral("\u00dcberblick.c"));
    const QString second = m_dir.filePath(QStringLiteral("Gr\u00f6\u00dfe.c"));
    // The sources are real files, so the check at the end shows that the name read back still
    // opens the right one.
    ASSERT_TRUE(WriteFile(first, "") && WriteFile(second, ""));
    // The byte FC cannot occur in UTF-8. It must not cause the other lines to be read as ANSI,
    // which would garble both source paths.
    const QByteArray ansiLine = "CompilerOption=--debug ; f\xFCr Tests\r\n";
    const QByteArray original = "[source file]\r\ncount=2\r\n1=" + first.toUtf8() +
                                "\r\n2=" + second.toUtf8() + "\r\n[Option]\r\n" + ansiLine;
    ASSERT_TRUE(WriteFile(Path(), original));

    CProfileFile file(Path());
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Read("source file", "1"), first);
    EXPECT_EQ(file.Read("source file", "2"), second);
    EXPECT_EQ(file.Read("Option", "CompilerOption"), QStringLiteral("--debug ; f\u00fcr Tests"));

    // Removing the first source as the workspace does: the last entry fills the hole.
    file.Write("source file", "1", file.Read("source file", "2"));
    file.Write("source file", "2", std::nullopt);
    // The three changes are made in memory and reach the file together in one Save, so the count
    // never disagrees with the entries on disk.
    file.Write("source file", "count", "1");
    ASSERT_TRUE(file.Save());
    const QString kept = CProfileFile::ReadString(Path(), "source file", "1");
    EXPECT_EQ(kept, second);
    EXPECT_TRUE(QFileInfo::exists(kept));
    // The ANSI line was not touched, so it must keep its FC byte and not be converted to UTF-8.
    EXPECT_TRUE(ReadFile(Path()).endsWith("[Option]\r\n" + ansiLine));
}

TEST_F(ProfileFileTest, WrittenTextReadsBackTheSameInEveryEncoding)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"ansi", "[s]\r\nk=M\xFCller\r\n"},
        {"utf8", "[s]\r\nk=M\xC3\xBCller\r\n"},
        {"ascii", "[s]\r\nk=Mueller\r\n"},
        {"utf16le", Encode(QStringLiteral("[s]\r\nk=M\u00fcller\r\n"), Form::Utf16LeBom)},
    };
    const struct {
        const char* name;
        QString value;
    } values[] = {
        {"latin1", QStringLiteral("Gr\u00f6\u00dfe")},
        // Its Latin-1 bytes C3 A9 would read back as UTF-8 "\u00e9".
        {"latin1_bytes_that_form_utf8", QStringLiteral("\u00c3\u00a9")},
        {"beyond_latin1", QStringLiteral("\u20ac \u5317\u4eac")},
        {"leading_byte_order_mark", QStringLiteral("\ufeffx")},
    };
    for (const auto& f : files) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(f.name) + " " + v.name);
            const QString path = Path(QString(f.name) + "_" + v.name + ".ini");
            // Each of the 16 pairs of file and value starts from a fresh file.
            ASSERT_TRUE(WriteFile(path, f.bytes));
            ASSERT_TRUE(CProfileFile::WriteString(path, "s", "v", v.value));
            EXPECT_EQ(CProfileFile::ReadString(path, "s", "v"), v.value);
            // The old lines must stay as they are even if the new value does not fit their
            // encoding, as Chinese characters do not fit an ANSI file.
            EXPECT_TRUE(ReadFile(path).startsWith(f.bytes));
        }
    }
}

TEST_F(ProfileFileTest, MalformedUtf16IsRefusedAndNeverReplaced)
{
    // The rows cover half a unit at the end, a high surrogate with no low one behind it, and
    // UTF-32, which begins with the same FF FE as UTF-16. The length 12 is given because the text
    // contains zero bytes, at which a plain C string would end.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"odd_byte_count",
         Encode(QStringLiteral("[Option]\r\nCOM=COM1\r\n"), Form::Utf16LeBom) + 'x'},
        {"unpaired_surrogate",
         Encode(QStringLiteral("[Option]\r\nCOM=C\xd800\r\n"), Form::Utf16LeBom)},
        {"utf32", QByteArray("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = Path(QString(r.name) + ".ini");
        ASSERT_TRUE(WriteFile(path, r.bytes));
        CProfileFile file(path);
        EXPECT_FALSE(file.Load());
        EXPECT_TRUE(file.LoadError().contains("UTF-")) << file.LoadError().toStdString();
        // After the failed Load this change exists only in memory. Saving it would replace the
        // user's file with this single key, so Save has to refuse.
        file.Write("Option", "SystemPath", "/tmp/");
        EXPECT_FALSE(file.Save());
        EXPECT_FALSE(CProfileFile::WriteString(path, "Option", "SystemPath", "/tmp/"));
        EXPECT_FALSE(CProfileFile::RemoveSection(path, "Option"));
        EXPECT_EQ(ReadFile(path), r.bytes);
    }
}

}  // namespace
