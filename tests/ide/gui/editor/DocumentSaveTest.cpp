// Opening, editing and saving documents: the bytes of the file survive, the line ends and the
// character set are kept, and a save never leaves a broken file or overwrites someone else's edit.
#include "EditorFixture.h"

#include "host/AtomicFile.h"
#include "ide/CommandIds.h"

namespace {

struct RoundTripCase {
    const char* name;
    QByteArray original;
    // The file after "new" and Enter were typed at the start of the text.
    QByteArray expected;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentRoundTrip : public EditorFixture,
                          public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DocumentRoundTrip, TypedLineTakesTheFileLineEndsAndTheRestIsKept)
{
    const RoundTripCase& c = GetParam();
    const QString path = Write(QStringLiteral("file.c"), c.original);
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("new"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editor->isModified());
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileSave));
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(Read(path), c.expected);
}

// Auto-indent is on: the typed line starts at column 0 in every row, so nothing is added.
INSTANTIATE_TEST_SUITE_P(
    LineEndsAndEncodings, DocumentRoundTrip,
    ::testing::Values(
        RoundTripCase{"CrLf", "int a;\r\nint b;\r\n", "new\r\nint a;\r\nint b;\r\n"},
        RoundTripCase{"Lf", "int a;\nint b;\n", "new\nint a;\nint b;\n"},
        RoundTripCase{"Cr", "int a;\rint b;\r", "new\rint a;\rint b;\r"},
        // Mixed files keep every line end they had; new lines take the first one's style.
        RoundTripCase{"MixedKeepsEachLine", "a\nb\r\nc\rd", "new\na\nb\r\nc\rd"},
        RoundTripCase{"NoFinalLineEnd", "int a;", "new\r\nint a;"},
        RoundTripCase{"Utf8WithBom", "\xEF\xBB\xBF// \xC3\xA9t\xC3\xA9\n",
                      "\xEF\xBB\xBFnew\n// \xC3\xA9t\xC3\xA9\n"},
        RoundTripCase{"NulByteKeepsTheRest", QByteArray("a\0b\n", 4), QByteArray("new\na\0b\n", 8)},
        // Bytes of a legacy code page (not UTF-8) come back as they were.
        RoundTripCase{"LegacyCodePage", "/* \xC7\xD1\xB1\xDB */\r\n",
                      "new\r\n/* \xC7\xD1\xB1\xDB */\r\n"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

using DocumentSave = EditorFixture;

TEST_F(DocumentSave, FailedWriteLeavesTheFileWholeAndTheDocumentModified)
{
    const QByteArray original = "int a;\r\nint b;\r\n";
    const QString path = Write(QStringLiteral("main.c"), original);
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    editor->insertAt(QStringLiteral("changed "), 0, 0);
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return qint64(5); });
    const bool saved = m_area->Save(editor);
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(path), original);
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(m_ui.Messages().size(), 1);
    EXPECT_TRUE(m_ui.Messages().front().startsWith(QStringLiteral("Cannot write ")));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("main.c")});
}

TEST_F(DocumentSave, FileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo)
{
    const QString path = Write(QStringLiteral("main.c"), "int a;\n");
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    m_area->CheckOutsideChanges();  // nothing changed yet: no question
    ASSERT_TRUE(m_ui.Questions().isEmpty());

    editor->insertAt(QStringLiteral("mine "), 0, 0);
    Write(QStringLiteral("main.c"), "theirs\n");
    TouchLater(path);
    m_ui.ScriptAnswers({false, true});
    EXPECT_FALSE(m_area->Save(editor));
    EXPECT_EQ(Read(path), QByteArray("theirs\n"));
    EXPECT_TRUE(editor->isModified());
    EXPECT_TRUE(m_area->Save(editor));
    EXPECT_EQ(Read(path), QByteArray("mine int a;\n"));
    ASSERT_EQ(m_ui.Questions().size(), 2);
    EXPECT_EQ(m_ui.Questions().front(), CDocumentArea::kAskOverwrite.arg(path));
}

TEST_F(DocumentSave, NewDocumentSavedAsGetsItsNameAndJoinsTheWorkspaceOpenFiles)
{
    OpenWorkspace({});
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileNew));
    CSourceEditor* editor = m_area->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(m_area->subWindowList().front()->windowTitle(), QStringLiteral("Brisol1[*]"));
    editor->setText(QStringLiteral("void main(void) {}\r\n"));
    m_saveChoice = PathOf(QStringLiteral("fresh.c"));
    // Save on a document without a file asks where to put it.
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileSave));
    EXPECT_EQ(Read(m_saveChoice), QByteArray("void main(void) {}\r\n"));
    EXPECT_EQ(editor->Path(), m_saveChoice);
    EXPECT_EQ(m_area->subWindowList().front()->windowTitle(), QStringLiteral("fresh.c[*]"));
    EXPECT_EQ(m_app->Workspace().Project().OpenFiles(), QStringList{m_saveChoice});
}

TEST_F(DocumentSave, OpenStartsInTheProjectDirectoryAndRemembersTheFilter)
{
    OpenWorkspace({});
    m_openChoice = Write(QStringLiteral("lib/util.asm"), "; util\n");
    m_openFilterChoice = 1;
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileOpen));
    EXPECT_EQ(m_openDirectory, m_app->Workspace().Main().m_directory);
    EXPECT_EQ(m_area->ActiveDocument(), m_openChoice);
    EXPECT_EQ(m_app->Workspace().Project().OpenFiles(), QStringList{m_openChoice});

    // The next dialog starts with the filter chosen last; opening an open file activates it.
    int offered = -1;
    DocumentDialogs dialogs;
    dialogs.chooseOpenFile = [&](const QString&, const QStringList& filters, int& index) {
        offered = index;
        EXPECT_EQ(filters, CDocumentArea::kOpenFilters);
        return m_openChoice;
    };
    m_area->SetDialogs(dialogs);
    ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::FileOpen));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(m_area->Documents().size(), 1u);
}

TEST_F(DocumentSave, FileThatCannotBeReadOpensNoDocument)
{
    m_area->OpenDocument(PathOf(QStringLiteral("missing.c")));
    QDir().mkpath(PathOf(QStringLiteral("adir.c")));
    m_area->OpenDocument(PathOf(QStringLiteral("adir.c")));
    EXPECT_FALSE(m_area->DocumentOpen());
    ASSERT_EQ(m_ui.Messages().size(), 2);
    EXPECT_TRUE(m_ui.Messages()[1].startsWith(QStringLiteral("Cannot open ")));
}

}  // namespace
