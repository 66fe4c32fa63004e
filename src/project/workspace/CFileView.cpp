/*
 * Builds the project tree as a flat vector of nodes linked by index, and works out from the
 * selection which project a command is meant for. Rebuild adds parents before their children, and
 * Add records the link in both directions. Ids are vector positions, so they hold only until the
 * next Rebuild or Clear, which also drop the selection.
 */
#include "workspace/CFileView.h"

#include "host/Paths.h"

namespace {

// Works on the bare file name, so a dot in a directory name does not count. Only ".h" and ".H"
// qualify; "a.hpp" goes under the source files.
bool IsHeader(const QString& entry)
{
    const QString name = Host::FileNameOf(entry);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && (name.mid(dot) == u".h" || name.mid(dot) == u".H");
}

}  // namespace

int CFileView::Add(Kind kind, const QString& text, int parent, bool expanded, int project)
{
    const int id = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{kind, text, parent, {}, expanded, project});
    // The parent is reached by index after the push, because growing the vector may move every
    // node and would break a reference taken earlier.
    if (parent >= 0) {
        m_nodes[static_cast<std::size_t>(parent)].children.push_back(id);
    }
    return id;
}

void CFileView::AddFiles(const CProjectRecord& project, int parent, int projectIndex, bool expanded)
{
    // Both groups are made before any file, so they exist even when empty, and sources stand
    // before headers.
    const int sources = Add(Kind::SourceGroup, kSourceFiles, parent, expanded, projectIndex);
    const int headers = Add(Kind::HeaderGroup, kHeaderFiles, parent, expanded, projectIndex);
    for (const QString& entry : project.m_sources) {
        Add(Kind::File, entry, IsHeader(entry) ? headers : sources, false, projectIndex);
    }
}

void CFileView::Rebuild(const CProjectRecord& main)
{
    Clear();
    const int root = Add(Kind::Root, main.m_name, -1, true, kMainProject);
    AddFiles(main, root, kMainProject, true);
    if (main.m_libraries.empty()) {
        return;
    }
    const int group = Add(Kind::LibraryGroup, kLibraryProject, root, false, kMainProject);
    // The position in m_libraries becomes the project number of the library's nodes, so the tree
    // must be rebuilt when that list changes.
    for (std::size_t i = 0; i < main.m_libraries.size(); ++i) {
        const CProjectRecord& library = main.m_libraries[i];
        const int node = Add(Kind::Library, library.m_name, group, true, static_cast<int>(i));
        AddFiles(library, node, static_cast<int>(i), false);
    }
}

void CFileView::Clear()
{
    m_nodes.clear();
    m_selection.clear();
}

int CFileView::Find(int parent, const QString& text) const
{
    if (parent < 0 || parent >= static_cast<int>(m_nodes.size())) {
        return -1;
    }
    for (int child : At(parent).children) {
        if (At(child).text == text) {
            return child;
        }
    }
    return -1;
}

void CFileView::SetSelection(std::vector<int> ids)
{
    // Dropping ids outside the vector here lets SelectedLibrary pass the first one to At, which
    // throws on a bad index.
    std::erase_if(ids, [this](int id) { return id < 0 || id >= static_cast<int>(m_nodes.size()); });
    m_selection = std::move(ids);
}

int CFileView::TargetProjectOf(int id) const
{
    // Decided by the kind of node met, not by its text: a library named like a group, or two
    // libraries of the same name, still give the right project.
    for (int level = 0; level <= 4 && id >= 0 && id < static_cast<int>(m_nodes.size()); ++level) {
        const Node& node = At(id);
        if (node.kind == Kind::Root) {
            return kMainProject;
        }
        if (node.kind == Kind::Library) {
            return node.project;
        }
        // A library's file meets its library at the third node: file, group, library. The "Library
        // Project" group goes up to the root instead and gives the main project.
        id = node.parent;
    }
    return kMainProject;
}

int CFileView::TargetProject() const
{
    return m_selection.empty() ? kMainProject : TargetProjectOf(m_selection.front());
}

int CFileView::SelectedLibrary() const
{
    if (m_selection.empty()) {
        return -1;
    }
    const Node& node = At(m_selection.front());
    // Only the library node itself counts: for a file inside a library this gives -1, although
    // TargetProject gives the library's index.
    return node.kind == Kind::Library ? node.project : -1;
}
