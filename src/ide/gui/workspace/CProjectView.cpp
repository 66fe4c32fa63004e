/*
 * Fills a tree widget from the workspace's file view and turns clicks, keys and menu choices into
 * actions on that workspace. Refresh stores each node's index in its item; the handlers read it
 * back to reach the model, so an index is good only until the nodes change and Refresh must run
 * again. Selection flows the other way: ReportSelection writes the indexes into the model, and the
 * library and file tests read them from there instead of from the widget.
 */
#include "ide/gui/workspace/CProjectView.h"

#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Kinds without a case of their own get the folder icon.
QIcon IconOf(CFileView::Kind kind, const QStyle* style)
{
    switch (kind) {
    case CFileView::Kind::Root:
    case CFileView::Kind::Library:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case CFileView::Kind::File:
        return style->standardIcon(QStyle::SP_FileIcon);
    default:
        return style->standardIcon(QStyle::SP_DirIcon);
    }
}

}  // namespace

// The event filter is needed because key presses go to the tree, not to this tab widget. The
// custom menu policy makes the tree emit customContextMenuRequested. Refresh comes last, so the
// view already shows the model when the constructor returns.
CProjectView::CProjectView(CBrisoltApp& app, QWidget* parent)
    : QTabWidget(parent),
      m_app(app),
      m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("ProjectWorkspace"));
    setTabPosition(QTabWidget::South);
    m_tree->setObjectName(QStringLiteral("FileView"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->installEventFilter(this);
    addTab(m_tree, CFileView::kTitle);

    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CProjectView::ReportSelection);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenItem(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CProjectView::ShowContextMenu);
    Refresh();
}

void CProjectView::SetOpenDocument(std::function<void(const QString& path)> openDocument)
{
    m_openDocument = std::move(openDocument);
}

// Rebuilds the whole tree in two passes over the nodes: the first creates the items, the second
// restores the expanded state once each parent has its children. The blocker keeps clear() from
// calling ReportSelection halfway through, and for the same reason the model's selection has to be
// emptied by hand at the end.
void CProjectView::Refresh()
{
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    const CFileView& view = m_app.Workspace().FileView();
    const auto& nodes = view.Nodes();
    // Indexed by node id, so a child finds its parent's item directly. This works only while
    // parents precede their children; otherwise the entry would still be null and the child would
    // land in no tree.
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    for (std::size_t id = 0; id < nodes.size(); ++id) {
        const CFileView::Node& node = nodes[id];
        // A parent always comes before its children.
        QTreeWidgetItem* item =
            node.parent < 0 ? new QTreeWidgetItem(m_tree)
                            : new QTreeWidgetItem(items[static_cast<std::size_t>(node.parent)]);
        item->setText(0, node.text);
        item->setIcon(0, IconOf(node.kind, style()));
        item->setData(0, kNodeRole, static_cast<int>(id));
        items[id] = item;
    }
    for (std::size_t id = 0; id < nodes.size(); ++id) {
        items[id]->setExpanded(nodes[id].expanded);
    }
    // The rebuilt model has no selection; nothing stale stays selected here either.
    m_app.Workspace().FileView().SetSelection({});
}

// Puts the current item's id first and then the other selected ones. With 3, 5 and 7 selected and
// 5 current, 5 leads and 3 and 7 follow.
void CProjectView::ReportSelection()
{
    std::vector<int> ids;
    // The current item first: commands take their target project from it.
    QTreeWidgetItem* current = m_tree->currentItem();
    // The current item can be unselected, for instance after a Ctrl+click that removes it from the
    // selection; then it is not reported.
    if (current != nullptr && current->isSelected()) {
        ids.push_back(current->data(0, kNodeRole).toInt());
    }
    for (QTreeWidgetItem* item : m_tree->selectedItems()) {
        if (item != current) {
            ids.push_back(item->data(0, kNodeRole).toInt());
        }
    }
    m_app.Workspace().FileView().SetSelection(std::move(ids));
}

bool CProjectView::LibrarySelected() const
{
    return m_app.Workspace().FileView().SelectedLibrary() >= 0;
}

bool CProjectView::FileSelected() const
{
    const CFileView& view = m_app.Workspace().FileView();
    for (int id : view.Selection()) {
        if (view.At(id).kind == CFileView::Kind::File) {
            return true;
        }
    }
    return false;
}

// Acts on file nodes alone; a null item, an unset callback or a node of another kind ends it
// quietly.
void CProjectView::OpenItem(QTreeWidgetItem* item)
{
    if (item == nullptr || !m_openDocument) {
        return;
    }
    const CWorkspace& workspace = m_app.Workspace();
    const CFileView& view = workspace.FileView();
    const int id = item->data(0, kNodeRole).toInt();
    // The stored index is checked against the present node list, since the model may have changed
    // after the tree was built.
    if (id < 0 || id >= static_cast<int>(view.Nodes().size())) {
        return;
    }
    const CFileView::Node& node = view.At(id);
    if (node.kind != CFileView::Kind::File) {
        return;
    }
    // For a library's file, node.project is the library's index; kMainProject marks the main
    // project, which is fetched separately.
    const bool inLibrary = node.project != CFileView::kMainProject;
    if (inLibrary && node.project >= workspace.LibraryCount()) {
        return;
    }
    const CProjectRecord& project = inLibrary ? workspace.Library(node.project) : workspace.Main();
    m_openDocument(project.SourcePath(node.text));
}

bool CProjectView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on an item without children is consumed here, even if OpenItem then ignores it
        // because it is not a file. Items with children keep the tree's own key handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree->currentItem() != nullptr &&
            m_tree->currentItem()->childCount() == 0) {
            OpenItem(m_tree->currentItem());
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

void CProjectView::ShowContextMenu(const QPoint& position)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // The tree reports the position in viewport coordinates, so the viewport does the mapping.
    // exec() blocks until the menu closes, and the menu is destroyed on return.
    menu->exec(m_tree->viewport()->mapToGlobal(position));
}

std::unique_ptr<QMenu> CProjectView::CreateContextMenu()
{
    CCommandMap& commands = m_app.Commands();
    // The menu has both a Qt parent and a unique_ptr. Deleting it through the pointer detaches it
    // from the parent, so it is not deleted twice.
    auto owned = std::make_unique<QMenu>(this);
    QMenu& menu = *owned;
    menu.setObjectName(QStringLiteral("ProjectContextMenu"));
    // Adds nothing for an id the command map does not know. The text is cut at the first tab, so
    // "Build\tF7" would show as "Build". The enabled state is taken once, which is why the menu is
    // built anew for each opening.
    const auto addCommand = [&](QMenu& into, int id) {
        const CCommandMap::Command* command = commands.Find(id);
        if (command == nullptr) {
            return;
        }
        QAction* action = into.addAction(command->menuText.section(u'\t', 0, 0));
        action->setObjectName(QString::number(id));
        action->setEnabled(commands.IsEnabled(id));
        connect(action, &QAction::triggered, this, [&commands, id] { commands.Execute(id); });
    };
    QMenu* add = menu.addMenu(QStringLiteral("Add to Project"));
    add->setObjectName(QStringLiteral("AddToProject"));
    addCommand(*add, CommandId::AddNewFile);
    addCommand(*add, CommandId::AddFiles);
    add->setEnabled(m_app.Workspace().IsOpen());
    QAction* remove = menu.addAction(QStringLiteral("&Remove"));
    remove->setObjectName(QStringLiteral("RemoveFiles"));
    // Remove calls the workspace directly instead of going through the command map, so its
    // condition is worked out here.
    remove->setEnabled(m_app.Workspace().IsOpen() && FileSelected());
    connect(remove, &QAction::triggered, this, [this] { m_app.Workspace().RemoveSelectedFiles(); });
    menu.addSeparator();
    addCommand(menu, CommandId::NewLibrary);
    addCommand(menu, CommandId::ExistingLibrary);
    addCommand(menu, CommandId::RemoveLibProject);
    return owned;
}
