#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The project sources behind the file names of a .cdb. The toolchain wrappers compile and
// assemble a source whose name the tools cannot carry under an alias with every such character
// replaced by '_' ("my file.c" is "my_file.c" in the line records, "a&b.c" is "a_b.c"), and the
// records name a file without its directory (events.c and sub/events.c are both "events.c").
// Each debug name maps back to the sources it can stand for; among several, the object beside
// each source decides: a line record's symbol (C$<file>$<line>$<level>$<block>, A$<module>$<line>)
// is defined in exactly one of them, or the link would have failed.
//
// A source is named by its path relative to the project directory ("main.c", "sub/events.c",
// "../common/util.c"), the name the line table keeps. A debug name with no source stays as it is.
class CCdbSourceNames {
public:
    CCdbSourceNames() = default;
    // directory ends with the separator; sources as the workspace lists them (bare names or
    // full paths).
    CCdbSourceNames(const QString& directory, const QStringList& sources);

    // More than one source carries this debug name.
    bool Ambiguous(const QString& debugName) const
    {
        return m_byDebugName.value(debugName.toLower()).size() > 1;
    }
    // The source of a C line record: its file name and its symbol ("C$main.c$12$0_0$3").
    QString SourceOf(const QString& debugName, const QString& symbol) const;
    // The assembler source of an L:A record's module and symbol ("A$util$12"); empty when the
    // project has none.
    QString AssemblerSourceOf(const QString& module, const QString& symbol) const;

private:
    QString Pick(const QString& debugName, const QString& symbol) const;
    void IndexObject(const QString& objectPath, const QString& source);

    QHash<QString, QStringList> m_byDebugName;  // lower-cased debug name -> relative paths
    QHash<QString, QString> m_bySymbol;         // line symbol -> relative path, where ambiguous
};
