// The workspace dialogs as they are drawn: no text of a label, button, group title, tab or list
// is cut off. With KORVAN_SHOTS_DIR set, each dialog (each page of the Option sheet) is also
// saved there as a PNG, so the screenshot script can collect them from a real X server.
#include "WorkspaceGuiFixture.h"
#include "ide/CommandIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Every visible text of the dialog that is narrower than it needs, as "name: text".
QStringList ClippedTexts(QWidget& dialog)
{
    QStringList clipped;
    const auto check = [&](QWidget* widget, const QString& text, int needed) {
        if (widget->isVisibleTo(&dialog) && widget->width() < needed) {
            clipped << QStringLiteral("%1: %2 (%3 < %4)")
                           .arg(widget->objectName(), text)
                           .arg(widget->width())
                           .arg(needed);
        }
    };
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        check(label, label->text(), label->sizeHint().width());
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        check(button, button->text(), button->minimumSizeHint().width());
    }
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        check(box, box->title(), box->minimumSizeHint().width());
    }
    // A line edit scrolls its text; the values the dialog opens with should show whole.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        const int room =
            edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 8;
        if (edit->isVisibleTo(&dialog) && room < needed) {
            clipped << QStringLiteral("%1: %2").arg(edit->objectName(), edit->text());
        }
    }
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        check(combo, combo->currentText(), combo->sizeHint().width());
    }
    for (QTreeWidget* list : dialog.findChildren<QTreeWidget*>()) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            const QRect rect = list->visualItemRect(item);
            const int needed = list->fontMetrics().horizontalAdvance(item->text(0));
            if (list->isVisibleTo(&dialog) && rect.width() < needed) {
                clipped << "row: " + item->text(0);
            }
        }
    }
    for (QTabBar* bar : dialog.findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
            if (bar->isVisibleTo(&dialog) && bar->tabRect(i).width() < needed) {
                clipped << "tab: " + bar->tabText(i);
            }
        }
    }
    return clipped;
}

class DialogShotsTest : public WorkspaceGuiTest {
protected:
    // Lays the dialog out as shown, saves it when asked, and checks its texts.
    void Look(QWidget& dialog, const QString& shotName)
    {
        if (qobject_cast<QDialog*>(&dialog) != nullptr) {
            dialog.adjustSize();
        }
        QTest::qWait(20);  // the layout and the style settle on the first show
        const QImage image = dialog.grab().toImage();
        EXPECT_FALSE(image.isNull()) << shotName.toStdString();
        EXPECT_TRUE(ClippedTexts(dialog).isEmpty())
            << shotName.toStdString() << ": " << ClippedTexts(dialog).join("; ").toStdString();
        const QString dir = qEnvironmentVariable("KORVAN_SHOTS_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + "/" + shotName + ".png")) << shotName.toStdString();
        }
        m_looked << shotName;
    }

    QStringList m_looked;
};

TEST_F(DialogShotsTest, OptionSheetPagesShowTheirWholeTexts)
{
    OpenSample();
    onDialog = [&](QDialog& dialog) {
        auto* pages = dialog.findChild<QTabWidget*>("OptionPages");
        const char* names[] = {"option-general", "option-compiler", "option-asm", "option-linker"};
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            Look(dialog, names[i]);
        }
        dialog.reject();
    };
    ASSERT_TRUE(Run(CommandId::ProjectOption));
    EXPECT_EQ(m_looked.size(), 4);
}

TEST_F(DialogShotsTest, DeviceAndProjectDialogsShowTheirWholeTexts)
{
    OpenSample();
    m_app.Settings().m_Device = "-G VA80D590O";  // the family with the longest product names
    const struct {
        int command;
        QString shot;
    } rows[] = {
        {CommandId::Device, "device"},
        {CommandId::NewWorkspace, "create-project"},
        {CommandId::NewLibrary, "new-library"},
        {CommandId::AddNewFile, "add-new-file"},
    };
    for (const auto& r : rows) {
        onDialog = [&](QDialog& dialog) {
            Look(dialog, r.shot);
            dialog.reject();
        };
        ASSERT_TRUE(Run(r.command)) << r.shot.toStdString();
    }
    EXPECT_EQ(m_looked.size(), 4);
}

TEST_F(DialogShotsTest, ProjectTreeWithALibraryShowsItsTab)
{
    OpenSample();
    ASSERT_EQ(m_app.Workspace().NewLibrary("util", m_tmp.path() + "/util"),
              CWorkspace::CreateResult::Created);
    m_view.resize(240, 320);
    Look(m_view, "project-view");
    EXPECT_EQ(m_looked.size(), 1);
}

}  // namespace
