#pragma once

#include "workspace/CProjectRecord.h"

#include <QString>

#include <vector>

// The project tree of the " FILE VIEW " pane without its widget: the root names the main
// project and holds "Source Files" and "Header Files"; with libraries attached, "Library Project"
// holds one node per library with the same two groups. The GUI shows the nodes and reports the
// selection back; the file commands find their target project from it.
class CFileView {
public:
    static inline const QString kTitle = QStringLiteral(" FILE VIEW ");
    static inline const QString kSourceFiles = QStringLiteral("Source Files");
    static inline const QString kHeaderFiles = QStringLiteral("Header Files");
    static inline const QString kLibraryProject = QStringLiteral("Library Project");

    enum class Kind { Root, SourceGroup, HeaderGroup, LibraryGroup, Library, File };

    // The project a node belongs to: the main project, or library i.
    static constexpr int kMainProject = -1;

    struct Node {
        Kind kind;
        QString text;
        int parent;  // -1 for the root
        std::vector<int> children;
        bool expanded;
        int project;  // kMainProject or a library index
    };

    // Rebuilds every node from the records (the selection is cleared).
    void Rebuild(const CProjectRecord& main);
    void Clear();

    bool IsEmpty() const { return m_nodes.empty(); }
    // Node ids index this vector; the root is node 0.
    const std::vector<Node>& Nodes() const { return m_nodes; }
    const Node& At(int id) const { return m_nodes.at(static_cast<std::size_t>(id)); }
    // The first child of `parent` with this text, or -1 (for tests and the GUI).
    int Find(int parent, const QString& text) const;

    // The selected items, the first being the one commands take their target from.
    void SetSelection(std::vector<int> ids);
    const std::vector<int>& Selection() const { return m_selection; }

    // The project that commands on this item work on: going up from the item at most four
    // levels, the root gives the main project and a library node gives that library; when
    // neither is met, the main project.
    int TargetProjectOf(int id) const;
    int TargetProject() const;
    // The library index when the selected item is a library node, else -1.
    int SelectedLibrary() const;

private:
    int Add(Kind kind, const QString& text, int parent, bool expanded, int project);
    void AddFiles(const CProjectRecord& project, int parent, int projectIndex, bool expanded);

    std::vector<Node> m_nodes;
    std::vector<int> m_selection;
};
