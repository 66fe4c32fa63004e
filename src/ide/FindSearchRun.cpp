/*
 * Walks the folder tree on the calling thread, hands the matching files to the pool and turns the
 * results into output text. SearchFolder lists and sorts a folder, SearchFiles queues its files
 * and collects what is ready, and Append gathers the text until Flush sends it to the user
 * interface. Run drains the pool and flushes before it writes the closing line, so no result can
 * follow that line.
 */
#include "ide/FindSearchRun.h"

#include "host/Paths.h"
#include "ide/FindFilePattern.h"
#include "seam/IUserInterface.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

// Results are held back until this much text or time has gathered.
constexpr qsizetype kFlushChars = 32 * 1024;
constexpr qint64 kFlushMs = 100;
// Files the walk may run ahead of the results taken.
constexpr std::size_t kFilesAhead = 1024;

struct FolderEntries {
    QStringList files;
    QStringList folders;
};

bool NameOrder(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case fall back to an exact compare, so the order does not depend on the
    // directory listing: "A.txt" comes before "a.txt".
    return c != 0 ? c < 0 : a < b;
}

FolderEntries ListFolder(const QString& folder)
{
    FolderEntries entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // Links to folders are skipped, since one pointing to a parent folder would lead the walk
        // round in a loop; links to files pass isFile and are searched.
        if (info.isSymLink() && info.isDir()) {
            continue;
        }
        if (info.isDir()) {
            entries.folders << info.fileName();
        } else if (info.isFile()) {
            entries.files << info.fileName();
        }
    }
    std::sort(entries.files.begin(), entries.files.end(), NameOrder);
    std::sort(entries.folders.begin(), entries.folders.end(), NameOrder);
    return entries;
}

QString StartFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty()) {
        return QString();
    }
    return QDir::cleanPath(QFileInfo(Host::ToHostPath(folder)).absoluteFilePath());
}

}  // namespace

// The pool starts its threads here and they use m_matcher by reference, so m_matcher must stay
// declared before m_pool.
CFindSearchRun::CFindSearchRun(const CFindInFiles::Request& request, IUserInterface& ui,
                               const std::atomic<bool>& cancel)
    : m_request(request),
      m_ui(ui),
      m_cancel(cancel),
      m_patterns(SplitFilePatterns(request.patterns)),
      m_matcher(request.text, (request.flags & CFindInFiles::MatchCase) != 0,
                (request.flags & CFindInFiles::WholeWord) != 0),
      m_pool(m_matcher, m_cancel)
{}

int CFindSearchRun::Run()
{
    m_ui.AppendFind(QStringLiteral("Searching for '") + m_request.text + QStringLiteral("'...\n"));
    m_count = 0;
    m_sinceFlush.start();
    const QString folder = StartFolder(m_request.folder);
    if (!folder.isEmpty()) {
        SearchFolder(folder);
    }
    TakeResults(0);
    Flush();
    if (Cancelled()) {
        m_ui.AppendFind(CFindInFiles::kCanceled);
    } else if (m_count != 0) {
        m_ui.AppendFind(QStringLiteral("%1 occurrence(s) have been found.\n").arg(m_count));
    } else {
        m_ui.AppendFind(QStringLiteral("Cannot find the string '") + m_request.text +
                        QStringLiteral("'.\n"));
    }
    return m_count;
}

void CFindSearchRun::SearchFolder(const QString& folder)
{
    const FolderEntries entries = ListFolder(folder);
    // A root folder keeps its trailing separator through cleanPath and must not get a second one.
    const QString prefix = folder.endsWith(Host::kSeparator) ? folder : folder + Host::kSeparator;
    QStringList paths;
    // Paths are grouped by pattern and sorted by name within each group; a name that fits two
    // patterns is queued once for each.
    for (const QString& pattern : m_patterns) {
        const bool everyName = pattern == u"*.*" || pattern == u"*";
        for (const QString& name : entries.files) {
            if (everyName || MatchesFilePattern(pattern, name)) {
                paths << prefix + name;
            }
        }
    }
    if (Cancelled()) {
        return;
    }
    SearchFiles(paths);
    if (!(m_request.flags & CFindInFiles::SubFolders)) {
        return;
    }
    for (const QString& name : entries.folders) {
        if (Cancelled()) {
            return;
        }
        SearchFolder(prefix + name);
    }
}

void CFindSearchRun::SearchFiles(const QStringList& paths)
{
    m_pool.Add(paths);
    while (m_pool.NextReady()) {
        CFindFilePool::Result result;
        m_pool.TakeNext(result);
        Append(result);
    }
    // Holds the walk back: with 1500 files still outstanding it waits until 476 are taken and 1024
    // remain.
    TakeResults(kFilesAhead);
}

// Takes results in order, waiting for each, until no more than keepOutstanding files are left.
void CFindSearchRun::TakeResults(std::size_t keepOutstanding)
{
    CFindFilePool::Result result;
    while (m_pool.Outstanding() > keepOutstanding && m_pool.TakeNext(result)) {
        Append(result);
    }
}

void CFindSearchRun::Append(const CFindFilePool::Result& result)
{
    if (result.count != 0 && !Cancelled()) {
        m_count += result.count;
        m_pending += result.text;
        if (m_pending.size() >= kFlushChars) {
            Flush();
        }
    }
    // Runs for files without hits too, so text gathered earlier need not wait for the next hit.
    FlushWhenDue();
}

void CFindSearchRun::FlushWhenDue()
{
    // The time counts from the last flush, so the first hit after a quiet 100 ms goes out at once.
    if (!m_pending.isEmpty() && m_sinceFlush.elapsed() >= kFlushMs) {
        Flush();
    }
}

void CFindSearchRun::Flush()
{
    if (!m_pending.isEmpty()) {
        m_ui.AppendFind(m_pending);
        m_pending.clear();
    }
    m_sinceFlush.restart();
}
