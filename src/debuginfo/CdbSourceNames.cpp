/*
 * Maps the file names found in debug records back to project sources. The constructor groups the
 * compiled sources by debug name and, where several share one, reads the object beside each to
 * learn which line symbols it defines. The lookups go through Pick, which consults those symbols
 * only for a shared name.
 */
#include "debuginfo/CdbSourceNames.h"

#include "RozodArguments.h"
#include "host/Paths.h"

#include <QDir>
#include <QFile>

namespace {

bool IsCompiled(const QString& path)
{
    return path.endsWith(QStringLiteral(".c"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".asm"), Qt::CaseInsensitive);
}

QString Stem(const QString& path)
{
    // Comparing with the slash keeps a dot in a directory name from being taken for an extension:
    // "/a.b/main" stays whole.
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    return dot > slash ? path.left(dot) : path;
}

QString DebugNameOf(const QString& path)
{
    // Lower case is part of the key, so each lookup in m_byDebugName must lower its name too.
    return QString::fromStdString(SanitizedName(Host::FileNameOf(path).toStdString())).toLower();
}

}  // namespace

CCdbSourceNames::CCdbSourceNames(const QString& directory, const QStringList& sources)
{
    const QDir project(directory);
    QHash<QString, QStringList> absolute;  // debug name -> absolute paths
    for (const QString& source : sources) {
        const QString path = QDir::cleanPath(project.absoluteFilePath(Host::ToHostPath(source)));
        if (!IsCompiled(path)) {
            continue;
        }
        absolute[DebugNameOf(path)] << path;
        m_byDebugName[DebugNameOf(path)] << project.relativeFilePath(path);
    }
    for (auto it = absolute.cbegin(); it != absolute.cend(); ++it) {
        // A name with a single source needs no symbols, which saves reading its object.
        if (it->size() < 2) {
            continue;
        }
        for (const QString& path : *it) {
            IndexObject(Host::ResolveCaseInsensitive(Stem(path) + QStringLiteral(".rel")),
                        project.relativeFilePath(path));
        }
    }
}

// The line symbols an object defines: its lines "S C$main.c$12$0_0$3 Def000010".
void CCdbSourceNames::IndexObject(const QString& objectPath, const QString& source)
{
    QFile object(objectPath);
    // An object that can't be opened adds no symbols, and Pick then falls back to the first source
    // listed.
    if (!object.open(QIODevice::ReadOnly)) {
        return;
    }
    while (!object.atEnd()) {
        const QByteArray line = object.readLine(4096);
        if (!line.startsWith("S C$") && !line.startsWith("S A$")) {
            continue;
        }
        // In the example above the second space is at index 19, so 17 characters from index 2 give
        // "C$main.c$12$0_0$3", the form the parser builds for its lookup.
        const QByteArray symbol = line.mid(2, line.indexOf(' ', 2) - 2);
        m_bySymbol.insert(QString::fromUtf8(symbol), source);
    }
}

QString CCdbSourceNames::Pick(const QString& debugName, const QString& symbol) const
{
    const auto it = m_byDebugName.constFind(debugName.toLower());
    if (it == m_byDebugName.constEnd() || it->isEmpty()) {
        return {};
    }
    if (it->size() > 1) {
        if (const auto found = m_bySymbol.constFind(symbol); found != m_bySymbol.constEnd()) {
            return *found;
        }
    }
    return it->front();
}

QString CCdbSourceNames::SourceOf(const QString& debugName, const QString& symbol) const
{
    const QString source = Pick(debugName, symbol);
    return source.isEmpty() ? debugName : source;
}

QString CCdbSourceNames::AssemblerSourceOf(const QString& module, const QString& symbol) const
{
    return Pick(module + QStringLiteral(".asm"), symbol);
}
