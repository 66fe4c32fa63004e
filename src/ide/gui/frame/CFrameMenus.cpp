// The main window's menus, keys and command actions, and their enabling from the command map.
#include "gui/KeyboardLocks.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/IDocumentArea.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/FrameCommandTables.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// The key an accelerator-table entry gives to a command, if any.
const char* AcceleratorKeyOf(int id, const QString& keyText)
{
    for (const FrameTables::Accelerator& a : FrameTables::Accelerators()) {
        // Both sides are compared as parsed key sequences, so a difference in letter case does not
        // matter. The first entry with the key decides: null means that another command owns it,
        // any other result that the item may bind it.
        if (QKeySequence(QString::fromLatin1(a.key)) == QKeySequence(keyText)) {
            return a.id == id ? a.key : nullptr;
        }
    }
    return "";  // a key the table does not name: the item keeps it
}

}  // namespace

// Makes at most one action per command. Toolbars and menus share it, so one change of its enabled
// or checked state shows in both places.
QAction* CMainFrame::MakeCommandAction(int id)
{
    if (QAction* existing = CommandAction(id)) {
        return existing;
    }
    const CCommandMap::Command* command = m_app.Commands().Find(id);
    const QString menuText = command != nullptr ? command->menuText : QString();
    // The menu text holds the label and the key on either side of a tab: "&Save", tab, "Ctrl+S"
    // gives the label "&Save" and the key "Ctrl+S". An unknown command gives an empty label, which
    // CreateToolBar may fill from the tool tip.
    const QString label = menuText.section(u'\t', 0, 0);
    const QString keyText = menuText.section(u'\t', 1);
    auto* action = new QAction(label, this);
    action->setObjectName(QStringLiteral("Command%1").arg(id));
    // RefreshActions reads the command id back from here; an action without it is passed over.
    action->setData(id);
    action->setCheckable(FrameTables::ShowsCheck(id));
    action->setStatusTip(FrameTables::StatusTip(id));
    if (!keyText.isEmpty()) {
        if (AcceleratorKeyOf(id, keyText) != nullptr) {
            action->setShortcut(QKeySequence(keyText));
        } else {
            // The key runs another command (F5 is the Go key, not the Go item): show its text
            // without binding it.
            action->setText(label + u'\t' + keyText);
        }
    }
    // A checkable action flips its own check when triggered, so the refresh after the command sets
    // it to what the command map says.
    connect(action, &QAction::triggered, this, [this, action, id] {
        m_app.Commands().Execute(id);
        RefreshActions({action});
    });
    m_actions[id] = action;
    m_allActions.push_back(action);
    return action;
}

QAction* CMainFrame::CommandAction(int commandId) const
{
    auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

// The id lists carry two markers beside the commands: 0 is a separator and -1 the submenu for
// adding to the project, filled by a call of this same method.
void CMainFrame::FillMenu(QMenu* menu, const std::vector<int>& ids)
{
    for (int id : ids) {
        if (id == 0) {
            menu->addSeparator();
        } else if (id == CommandId::RecentFile) {
            const CCommandMap::Command* command = m_app.Commands().Find(id);
            // Stays empty here; RebuildRecentFiles fills it each time the File menu is about to
            // show.
            m_recentFilesMenu = menu->addMenu(command != nullptr ? command->menuText : QString());
            m_recentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
        } else if (id == -1) {
            QMenu* sub = menu->addMenu(FrameTables::kAddToProjectTitle);
            sub->setObjectName(QStringLiteral("AddToProjectMenu"));
            FillMenu(sub, FrameTables::kAddToProject);
        } else {
            menu->addAction(MakeCommandAction(id));
        }
    }
}

QMenu* CMainFrame::AddMenu(QMenuBar* bar, const QString& title, const std::vector<int>& ids)
{
    QMenu* menu = bar->addMenu(title);
    // The title is copied because remove() changes the string in place: "&File" gives the name
    // "MenuFile".
    menu->setObjectName(QStringLiteral("Menu") + QString(title).remove(u'&'));
    FillMenu(menu, ids);
    // The lists are rebuilt before the actions are gathered, so that new items get their enabled
    // state in the same pass, before the menu appears.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        if (menu == m_fileMenu) {
            RebuildRecentFiles();
            RebuildRecentWorkspaces(menu);
        } else if (menu == m_windowMenu) {
            RebuildWindowList();
        }
        QList<QAction*> actions;
        for (QAction* a : menu->actions()) {
            actions << a;
            // Takes in one level of submenus, which have no handler of their own here.
            if (a->menu() != nullptr) {
                actions << a->menu()->actions();
            }
        }
        RefreshActions(actions);
    });
    return menu;
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    for (const FrameTables::MenuSpec& spec : FrameTables::Menus()) {
        QMenu* menu = AddMenu(bar, spec.title, spec.ids);
        // The first menu of the table is taken as the File menu, and the one that starts with
        // WindowNew as the Window menu. Moving entries in the table can therefore break the
        // rebuilding of their lists.
        if (m_fileMenu == nullptr) {
            m_fileMenu = menu;
        }
        if (spec.ids.front() == CommandId::WindowNew) {
            m_windowMenu = menu;
        }
    }
}

// Has to run after the toolbars and menus are made, because it looks for items that already carry
// the key. Two enabled actions with the same key in one window are ambiguous to Qt, which then
// triggers neither.
void CMainFrame::CreateAccelerators()
{
    for (const FrameTables::Accelerator& a : FrameTables::Accelerators()) {
        const QKeySequence key(QString::fromLatin1(a.key));
        QAction* item = CommandAction(a.id);
        if (item != nullptr && item->shortcut() == key) {
            continue;  // the menu item carries it
        }
        // This action is not entered in m_actions or m_allActions, so the regular refresh leaves
        // its enabled state alone and the key press goes on to Execute.
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("Key%1").arg(a.id));
        action->setData(a.id);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(action, &QAction::triggered, this, [this, id] {
            m_app.Commands().Execute(id);
            RefreshCommandStates();
        });
        addAction(action);
    }
}

// The submenu is thrown away and made anew at the end of the File menu each time that menu is
// about to show.
void CMainFrame::RebuildRecentWorkspaces(QMenu* fileMenu)
{
    if (m_recentMenu != nullptr) {
        fileMenu->removeAction(m_recentMenu->menuAction());
        // Deletion waits for the event loop; the old items are children of the menu and go with
        // it.
        m_recentMenu->deleteLater();
        m_recentMenu = nullptr;
    }
    const CCommandMap::Command* first = m_app.Commands().Find(CommandId::RecentWorkspace0);
    m_recentMenu = new QMenu(first != nullptr ? first->menuText : QString(), fileMenu);
    m_recentMenu->setObjectName(QStringLiteral("RecentWorkspacesMenu"));
    CRecentWorkspaceList& list = m_app.Workspace().RecentList();
    // Read again on each showing, so a change in the stored list is picked up.
    list.ReadList();
    for (int k = 0; k < CRecentWorkspaceList::kSize; ++k) {
        if (list.Entry(k).isEmpty()) {
            continue;
        }
        QAction* item = m_recentMenu->addAction(list.DisplayName(k));
        // The id follows the slot, not the position in the menu: with slot 1 empty, the second
        // item shown still runs RecentWorkspace0 + 2.
        const int id = CommandId::RecentWorkspace0 + k;
        item->setObjectName(QStringLiteral("Command%1").arg(id));
        item->setStatusTip(tr("Open this workspace"));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] {
            m_app.Commands().Execute(id);
            RefreshCommandStates();
        });
    }
    fileMenu->addMenu(m_recentMenu);
}

// Unlike the workspace list, this submenu is emptied and refilled in place, so it keeps its
// position in the File menu.
void CMainFrame::RebuildRecentFiles()
{
    if (m_recentFilesMenu == nullptr) {
        return;
    }
    m_recentFilesMenu->clear();
    const QStringList names =
        m_documents != nullptr ? m_documents->RecentFileNames() : QStringList();
    for (int k = 0; k < names.size(); ++k) {
        if (names[k].isEmpty()) {
            continue;
        }
        // The first file "a&b.c" becomes "&1 a&&b.c": the digit is the mnemonic and the doubled
        // ampersand shows as one. The name goes in last, so a percent sign in it is not taken for
        // a placeholder.
        QAction* item = m_recentFilesMenu->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(
            QString(names[k]).replace(QStringLiteral("&"), QStringLiteral("&&"))));
        item->setObjectName(QStringLiteral("RecentFile%1").arg(k));
        item->setStatusTip(tr("Open this file"));
        // The index is that of the name in the full list, so skipped empty names do not shift it.
        connect(item, &QAction::triggered, this, [this, k] {
            if (m_documents != nullptr) {
                m_documents->OpenRecentFile(k);
            }
            RefreshCommandStates();
        });
    }
    m_recentFilesMenu->setEnabled(!m_recentFilesMenu->isEmpty());
}

void CMainFrame::RebuildWindowList()
{
    // The separator is in this list too, so no stray line stays behind when the last window has
    // closed.
    for (QAction* action : m_windowListActions) {
        m_windowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();
    QMdiArea* area = MdiArea();
    const QList<QMdiSubWindow*> windows =
        area != nullptr ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
    if (windows.isEmpty()) {
        return;
    }
    m_windowListActions.push_back(m_windowMenu->addSeparator());
    for (int k = 0; k < windows.size(); ++k) {
        // The window can be gone by the time its item is triggered; the guarded pointer then reads
        // as null and the handler does nothing.
        QPointer<QMdiSubWindow> window = windows[k];
        QString title = window->windowTitle();
        // Qt's marker for the modified state is resolved by hand, as a menu would show it
        // literally: "main.c[*]" becomes "main.c*" when modified and "main.c" otherwise.
        title.replace(QStringLiteral("[*]"),
                      window->isWindowModified() ? QStringLiteral("*") : QString());
        // The usual numbering: the first nine take their digit as the mnemonic.
        const QString number = k < 9 ? QStringLiteral("&%1").arg(k + 1) : QString::number(k + 1);
        QAction* item = m_windowMenu->addAction(
            number + u' ' + title.replace(QStringLiteral("&"), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("WindowListItem%1").arg(k));
        item->setStatusTip(tr("Activate this window"));
        // Only the active window carries a check (an empty box beside each other reads as a
        // choice to tick).
        const bool active = window == area->activeSubWindow();
        item->setCheckable(active);
        item->setChecked(active);
        connect(item, &QAction::triggered, this, [area, window] {
            if (window) {
                area->setActiveSubWindow(window);
                if (window->widget() != nullptr) {
                    window->widget()->setFocus();
                }
            }
        });
        m_windowListActions.push_back(item);
    }
}

void CMainFrame::RefreshActions(const QList<QAction*>& actions)
{
    const CCommandMap& commands = m_app.Commands();
    for (QAction* action : actions) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // Separators, submenu entries and recent files have no command id and keep the state they
        // were given.
        if (!ok || id <= 0) {
            continue;
        }
        action->setEnabled(commands.IsEnabled(id));
        if (action->isCheckable()) {
            action->setChecked(commands.IsChecked(id));
        }
    }
    // After every command and on every tick: a build that a command started is seen at once.
    NoteBuildState();
}

// The full pass, run by the timer, a new debug status, a toolbar's visibility change and the
// accelerator keys. The toolbars connect to it before the status bar is made, hence the null tests
// here and in RefreshIndicators.
void CMainFrame::RefreshCommandStates()
{
    RefreshActions(QList<QAction*>(m_allActions.begin(), m_allActions.end()));
    if (m_targetPane != nullptr) {
        m_targetPane->setText(m_app.TargetPaneText());
        m_targetPane->setToolTip(m_app.TargetPaneToolTip());
    }
    RefreshIndicators();
    NoteDockShares();
}

void CMainFrame::RefreshIndicators()
{
    // The four indicators are made together in one loop, so one of them stands for the rest.
    if (m_indicators[2] == nullptr) {
        return;
    }
    // Without lock states the three lock indicators stay grey, while the overwrite one still
    // follows the active document.
    const std::optional<LockKeyStates> locks = ReadLockKeyStates();
    m_indicators[0]->setEnabled(locks && locks->caps);
    m_indicators[1]->setEnabled(locks && locks->num);
    m_indicators[2]->setEnabled(m_documents != nullptr && m_documents->ActiveOverwrite());
    m_indicators[3]->setEnabled(locks && locks->scroll);
}

void CMainFrame::RefreshToggle(int commandId)
{
    if (QAction* action = CommandAction(commandId)) {
        RefreshActions({action});
    }
}
