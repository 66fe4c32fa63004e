// Edit > Option's font as the user meets it: chosen in the dialog, drawn at that height in every
// source view, kept over a restart; a stored face or height that cannot be used draws the
// default instead of an unreadable text.
#include "EditorFixture.h"

#include "ide/CommandIds.h"
#include "ide/gui/editor/CEditorOptionDialog.h"
#include "ide/gui/editor/CSourceLexer.h"
#include "ide/gui/editor/EditorFontSetting.h"
#include "settings/CSettingsStore.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

class EditorFont : public EditorFixture {
protected:
    // Runs Edit > Option, sets the height in the dialog as a user does and presses OK.
    void ChooseHeightWithOption(int pixels)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* height = dialog->findChild<QSpinBox*>(QStringLiteral("fontHeight"));
            ASSERT_NE(height, nullptr);
            height->setFocus();
            height->selectAll();
            QTest::keyClicks(height, QString::number(pixels));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            EXPECT_EQ(height->value(), pixels);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            answered = !dialog->isVisible();
        });
        ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::EditorOption));
        ASSERT_TRUE(answered);
    }

    // The height of a drawn line: what the user sees, whatever size the styles were given.
    static int DrawnLineHeight(CSourceEditor* editor) { return editor->textHeight(0); }

    static void ExpectDrawnAt(CSourceEditor* editor, int pixels)
    {
        const int drawn = DrawnLineHeight(editor);
        EXPECT_GE(drawn, pixels) << "a " << pixels << " px font draws lines " << drawn
                                 << " px high";
        EXPECT_LE(drawn, pixels * 3 / 2 + 2) << drawn;
    }
};

TEST_F(EditorFont, TheHeightChosenInOptionIsDrawnNowAndAfterARestart)
{
    const QString systemDirectory = QFileInfo(m_app->Settings().OptionIniPath()).path();
    ASSERT_TRUE(QDir().mkpath(systemDirectory));
    CSourceEditor* open = m_area->Open(Write(QStringLiteral("main.c"), "int x;\r\n"));
    ASSERT_NE(open, nullptr);
    for (int pixels : {13, 22}) {
        SCOPED_TRACE(pixels);
        ChooseHeightWithOption(pixels);
        {
            SCOPED_TRACE("the open document");
            ExpectDrawnAt(open, pixels);
        }
        SCOPED_TRACE("a new document");
        ExpectDrawnAt(m_area->NewDocument(), pixels);
    }
    // The margin's numbers keep pace with the text, and the margin stays wide enough for them.
    EXPECT_GE(open->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL), 22);
    QFont numbers = open->lexer()->font(CSourceLexer::Default);
    numbers.setPixelSize(22);
    EXPECT_GE(open->marginWidth(1), QFontMetrics(numbers).horizontalAdvance(QStringLiteral("99")));

    // A restart reads option.ini again.
    m_area.reset();
    m_app.reset();
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    ui.SetErrorSink([](const QString&) {});
    CBrisoltApp app(ui);
    app.Start({}, systemDirectory);
    CDocumentArea area(app);
    area.resize(600, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ExpectDrawnAt(area.Open(PathOf(QStringLiteral("main.c"))), 22);
    CEditorOptionDialog dialog(app.Settings());
    EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("fontHeight"))->value(), 22);
}

TEST_F(EditorFont, TheFaceIsChosenFromTheListAndKept)
{
    CEditorOptionDialog dialog(m_app->Settings());
    auto* face = dialog.findChild<QFontComboBox*>(QStringLiteral("fontFace"));
    ASSERT_NE(face, nullptr);
    // Typed text ("20") would become a face name.
    EXPECT_FALSE(face->isEditable());
    ASSERT_GT(face->count(), 0);
    face->setCurrentIndex(face->count() - 1);
    const QString chosen = face->currentFont().family();
    dialog.Store(m_app->Settings());
    EXPECT_EQ(m_app->Settings().m_FONTFACENAME, chosen);
    EXPECT_EQ(m_area->NewDocument()->lexer()->font(CSourceLexer::Default).family(), chosen);
}

TEST_F(EditorFont, AStoredValueThatCannotBeUsedGivesTheDefault)
{
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    struct Case {
        const char* face;
        const char* size;
        int pixels;
    };
    const Case cases[] = {
        {"20", "fffffff0", 16},  // a typed height stored as the face
        {"NoSuchFace", "zz", EditorFontSetting::kDefaultPixelHeight},
        {"", "", EditorFontSetting::kDefaultPixelHeight},
        {"", "fffffffe", EditorFontSetting::kDefaultPixelHeight},  // 2 px: unreadable
        {"", "7fffffff", EditorFontSetting::kDefaultPixelHeight},
        {"", "14", 20},  // a positive (cell) height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " / " + c.size);
        m_app->Settings().m_FONTFACENAME = QString::fromLatin1(c.face);
        m_app->Settings().m_FONTSIZE = QString::fromLatin1(c.size);
        CSourceEditor* editor = m_area->NewDocument();
        EXPECT_EQ(editor->lexer()->font(CSourceLexer::Default).family(), fixed);
        ExpectDrawnAt(editor, c.pixels);
        CEditorOptionDialog dialog(m_app->Settings());
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("fontHeight"))->value(), c.pixels);
        EXPECT_EQ(
            dialog.findChild<QFontComboBox*>(QStringLiteral("fontFace"))->currentFont().family(),
            fixed);
    }
}

}  // namespace
