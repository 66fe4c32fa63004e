/*
 * Lets tests operate the workspace windows without a user or a modal loop. A command that opens a
 * dialog reaches the exec hook, which shows it, lets the test's onDialog act on it and hands the
 * result back to the command. Changes to the workspace come back through the shell hooks, which
 * refresh the tree, and opened documents are gathered in m_opened. The helpers find rows and
 * controls by their text or object name and send them real mouse and key events, so what they act
 * on has to be visible.
 */
#include "WorkspaceGuiFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

WorkspaceGuiTest::WorkspaceGuiTest()
{
    m_ui.SetErrorSink([](const QString&) {});
    m_ui.SetOutputSink([](const QString&) {});
    QDir().mkpath(SystemDir());
    m_dialogHooks.exec = [this](QDialog& dialog) {
        dialog.show();
        if (onDialog) {
            onDialog(dialog);
        }
        // No event loop waits here, so onDialog has to close the dialog itself. One that is still
        // visible, or that no onDialog handled, counts as cancelled.
        const int result = dialog.isVisible() ? QDialog::Rejected : dialog.result();
        dialog.hide();
        return result;
    };
    m_commands.SetDialogHooks(m_dialogHooks);
    ShellHooks hooks;
    hooks.fileViewChanged = [this] { m_view.Refresh(); };
    hooks.resetMainWindow = [this] { m_view.Refresh(); };
    hooks.librarySelected = [this] { return m_view.LibrarySelected(); };
    // Documents opened by commands and those opened from the tree, set below, end in the same
    // list, so its order is the order of opening.
    hooks.openDocument = [this](const QString& path) { m_opened << path; };
    hooks.windowCommand = [this](int id) { m_commands.HandleWindowCommand(id); };
    m_app.SetShellHooks(hooks);
    m_view.SetOpenDocument([this](const QString& path) { m_opened << path; });
    // Comes after all hooks are set, so that whatever starting triggers already reaches them.
    m_app.Start({}, SystemDir());
    m_view.resize(300, 400);
    m_view.show();
}

WorkspaceGuiTest::~WorkspaceGuiTest()
{
    // The hooks capture this, so they are taken out before the members they use are destroyed.
    m_commands.SetDialogHooks({});
}

QString WorkspaceGuiTest::CopySample()
{
    const QString from = QStringLiteral(KORVAN_FIXTURES "/../../samples/demo/");
    const QString to = m_tmp.path() + "/demo/";
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::copy(from + name, to + name);
        // A copy inherits the permissions of the sample, which may be read-only, while the tests
        // write to these files.
        QFile(to + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return to;
}

void WorkspaceGuiTest::OpenSample()
{
    const QString dir = CopySample();
    ASSERT_TRUE(m_app.Workspace().OpenWorkspace(dir, "demo"));
}

// Goes down one level per text, taking the first match: {"demo", "Source Files"} finds the root
// and then its child. A missing level or an empty path gives null.
QTreeWidgetItem* WorkspaceGuiTest::Item(const QStringList& path) const
{
    QTreeWidgetItem* item = nullptr;
    for (const QString& text : path) {
        QTreeWidgetItem* next = nullptr;
        const int count = item ? item->childCount() : m_view.Tree()->topLevelItemCount();
        for (int i = 0; i < count && next == nullptr; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : m_view.Tree()->topLevelItem(i);
            if (child->text(0) == text) {
                next = child;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        item = next;
    }
    return item;
}

// A null item gives an empty list, so the result of Item can be passed in directly.
QStringList WorkspaceGuiTest::Texts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; item != nullptr && i < item->childCount(); ++i) {
        texts << item->child(i)->text(0);
    }
    return texts;
}

void WorkspaceGuiTest::Select(QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = m_view.Tree();
    tree->scrollToItem(item);
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport;
    // scrolling first brings that rectangle into view.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_TRUE(item->isSelected());
}

void WorkspaceGuiTest::DoubleClick(QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = m_view.Tree();
    tree->scrollToItem(item);  // lays the items out, as the first paint does
    // Through the window, so Qt makes the press, release, press and double-click a user's
    // double-click gives (the widget overload sends the double-click alone).
    QWidget* window = tree->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The event is sent to the native window, so the point is translated from the viewport.
    const QPoint at = tree->viewport()->mapTo(window, tree->visualItemRect(item).center());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

void WorkspaceGuiTest::Type(QWidget* root, const QString& objectName, const QString& text)
{
    auto* edit = root->findChild<QLineEdit*>(objectName);
    ASSERT_NE(edit, nullptr) << objectName.toStdString();
    edit->setFocus();
    edit->selectAll();
    // Clears the old text by key, so the edit reports the change as a user's.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void WorkspaceGuiTest::Click(QWidget* root, const QString& objectName)
{
    auto* button = root->findChild<QAbstractButton*>(objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    ASSERT_TRUE(button->isVisible()) << objectName.toStdString();
    // A radio button or check box takes clicks on its indicator and text only, not on the rest
    // of the width its layout gives it.
    const bool indicator = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    // Four pixels from the left edge at half height lies on the indicator.
    const QPoint at = indicator ? QPoint(4, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}
