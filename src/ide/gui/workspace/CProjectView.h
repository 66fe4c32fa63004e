#pragma once

#include <QTabWidget>

#include <functional>
#include <memory>

class CBrisoltApp;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The content of the "Project Workspace" dock: the " FILE VIEW " tab with the project tree of
// the workspace's file view. The tree is rebuilt from the model by Refresh (the frame calls it
// on `fileViewChanged` and `resetMainWindow`); the selection is reported back to the model, so
// the file commands find their target project. Double-click or Enter on a file opens it through
// the openDocument callback; the context menu runs the project commands of the command map.
// User-interface thread.
class CProjectView : public QTabWidget {
    Q_OBJECT
public:
    explicit CProjectView(CBrisoltApp& app, QWidget* parent = nullptr);

    // The editor's side: opens a document by its full path.
    void SetOpenDocument(std::function<void(const QString& path)> openDocument);

    void Refresh();
    // The selection is a library sub-project (the rule of "Remove Lib project").
    bool LibrarySelected() const;

    QTreeWidget* Tree() const { return m_tree; }
    // The context menu for the current selection, its items enabled by the command map's rules.
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kNodeRole = Qt::UserRole;

    void ReportSelection();
    void OpenItem(QTreeWidgetItem* item);
    void ShowContextMenu(const QPoint& position);
    // Whether the selection holds a file of a project (Remove).
    bool FileSelected() const;

    CBrisoltApp& m_app;
    QTreeWidget* m_tree;
    std::function<void(const QString& path)> m_openDocument;
};
