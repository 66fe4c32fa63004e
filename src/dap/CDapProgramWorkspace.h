#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class CSettingsStore;
class CWorkspace;
class QTemporaryDir;

// A program launched from its HEX file and .cdb is debugged as the program of a workspace: a
// stand-in workspace in a private temporary directory, holding links to the HEX file, the debug
// information and the sources the debug information names, so that breakpoints, steps and
// stops work as they do for a workspace the user made. Nothing is written beside the user's
// files, and the stand-in never joins the recent workspace list. Paths the session sees (in the
// temporary directory) are translated to the user's files for the client and back.
class CDapProgramWorkspace {
public:
    CDapProgramWorkspace();
    ~CDapProgramWorkspace();

    // Opens the stand-in for `hexPath`, its debug information at `cdbPath` (empty: beside the
    // HEX file with its name). Empty on success, else why it cannot be debugged.
    QString Open(CWorkspace& workspace, CSettingsStore& settings, const QString& hexPath,
                 const QString& cdbPath);
    bool IsOpen() const { return m_dir != nullptr; }
    // Source names of the debug information that were not linked: names that would reach out
    // of the stand-in's directory.
    const QStringList& Refused() const { return m_refused; }

    // A path inside the stand-in as the user's file; any other path unchanged.
    QString ToClient(const QString& path) const;
    // A user's file as the stand-in names it; any other path unchanged.
    QString ToSession(const QString& path) const;

private:
    bool Link(const QString& target, const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<QString, QString> m_clientOf;   // stand-in path -> user's file
    std::map<QString, QString> m_sessionOf;  // user's file -> stand-in path
    QStringList m_refused;
};
