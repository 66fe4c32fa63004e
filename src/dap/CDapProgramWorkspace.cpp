/*
 * Builds a temporary directory of links and opens it as a workspace. Open reads the source names
 * from the debug information, links the files it finds through Link, then hands the directory to
 * the workspace. Link records both directions of the path translation, which ToClient and
 * ToSession look up by exact string. The directory lives as long as m_dir, so resetting m_dir
 * removes the links and makes IsOpen false.
 */
#include "dap/CDapProgramWorkspace.h"

#include "debuginfo/CdbSources.h"
#include "settings/CSettingsStore.h"
#include "settings/CompilerStyle.h"
#include "workspace/CWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A name that stays inside the directory it is joined to.
bool IsPlainName(const QString& name)
{
    // "main.c" passes; "../main.c" and "sub/main.c" do not, and neither does "a..b.c", since ".."
    // is refused anywhere in the name.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QLatin1String("..")) && name != u".";
}

// The sources the debug information names, without the assembler SDCC generates from a C
// module (its "X.asm" beside "X.c"): with it in the workspace its records would take the place
// of the C lines.
QStringList RealSources(const QStringList& sources)
{
    QStringList real;
    for (const QString& source : sources) {
        // chopped(4) takes off ".asm": "main.asm" is left out when "main.c" is listed too, while
        // "startup.asm" without a "startup.c" stays.
        const bool generated =
            source.endsWith(QLatin1String(".asm"), Qt::CaseInsensitive) &&
            sources.contains(source.chopped(4) + QStringLiteral(".c"), Qt::CaseInsensitive);
        if (!generated) {
            real.append(source);
        }
    }
    return real;
}

}  // namespace

CDapProgramWorkspace::CDapProgramWorkspace() = default;
CDapProgramWorkspace::~CDapProgramWorkspace() = default;

QString CDapProgramWorkspace::Open(CWorkspace& workspace, CSettingsStore& settings,
                                   const QString& hexPath, const QString& cdbPath)
{
    const QFileInfo hex(hexPath);
    if (!hex.isFile() || !hex.isReadable()) {
        return QStringLiteral("cannot read the program ") + hexPath;
    }
    const QString name = hex.completeBaseName();
    // completeBaseName drops just the last suffix, so "blink.v2.hex" looks for "blink.v2.cdb" in
    // the same directory.
    const QFileInfo cdb(cdbPath.isEmpty() ? hex.absolutePath() + u'/' + name + ".cdb" : cdbPath);
    QFile cdbFile(cdb.absoluteFilePath());
    if (!cdb.isFile() || !cdbFile.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read the debug information ") + cdb.filePath();
    }
    const QByteArray cdbText = cdbFile.readAll();
    const QStringList sources =
        CdbSources::SourceFiles(std::string_view(cdbText.constData(), cdbText.size()));

    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/korvan-dap-XXXXXX");
    if (!dir->isValid()) {
        return QStringLiteral("cannot make a temporary directory: ") + dir->errorString();
    }
    m_dir = std::move(dir);
    m_clientOf.clear();
    m_sessionOf.clear();
    bool linked =
        Link(hex.absoluteFilePath(), name + ".hex") && Link(cdb.absoluteFilePath(), name + ".cdb");
    // The sources are looked for beside the program, then beside its debug information.
    QStringList linkedSources;
    m_refused.clear();
    for (const QString& source : RealSources(sources)) {
        if (!IsPlainName(source)) {
            m_refused.append(source);  // a name from the file, never a path to follow
            continue;
        }
        for (const QString& directory : {hex.absolutePath(), cdb.absolutePath()}) {
            const QFileInfo candidate(directory + u'/' + source);
            // A source found in neither directory is skipped without failing the launch; a source
            // that is found but cannot be linked fails it.
            if (candidate.isFile()) {
                linked = Link(candidate.absoluteFilePath(), source) && linked;
                linkedSources << m_dir->filePath(source);
                break;
            }
        }
    }
    if (!linked) {
        m_dir.reset();
        return QStringLiteral("cannot link the program's files into a temporary directory");
    }
    // Set before the workspace opens, so that opening the temporary directory is not recorded as
    // recent.
    workspace.SetRecordsRecentWorkspaces(false);
    if (!workspace.OpenWorkspace(m_dir->path() + u'/', name)) {
        m_dir.reset();
        return QStringLiteral("cannot open a workspace for the program ") + hexPath;
    }
    workspace.AddFiles(linkedSources);
    // A .cdb is what the New-style toolchain writes.
    settings.m_CompilerStyle = kStyleNew;
    return {};
}

bool CDapProgramWorkspace::Link(const QString& target, const QString& name)
{
    if (!IsPlainName(name)) {
        return false;
    }
    const QString link = m_dir->filePath(name);
    if (!QFile::link(target, link)) {
        return false;
    }
    m_clientOf[link] = target;
    m_sessionOf[target] = link;
    return true;
}

QString CDapProgramWorkspace::ToClient(const QString& path) const
{
    const auto found = m_clientOf.find(path);
    return found == m_clientOf.end() ? path : found->second;
}

QString CDapProgramWorkspace::ToSession(const QString& path) const
{
    const auto found = m_sessionOf.find(path);
    return found == m_sessionOf.end() ? path : found->second;
}
