#pragma once

#include "build/BatchText.h"

#include <QString>

#include <vector>

class CSettingsStore;
class CWorkspace;

// One source of a project as a build sees it.
struct BuildSource {
    QString entry;  // as stored in the workspace file
    QString path;   // the file on this host
    QString word;   // as a batch file names it: relative to the project directory when inside it
    bool IsCompiled() const { return BatchText::IsCSource(path) || BatchText::IsAsmSource(path); }
};

struct BuildLibrary {
    QString name;
    QString directory;  // ends with the separator
    std::vector<BuildSource> sources;
};

// What a build works from, copied from the workspace and the settings when the command starts:
// the steps that follow on the runner's worker read this copy, never the live workspace.
struct BuildJob {
    QString directory;  // P, ends with the separator
    QString name;       // N
    QString hexPath;    // P + N + ".hex"
    QString workspaceFile;
    std::vector<BuildSource> sources;
    std::vector<BuildLibrary> libraries;
    BuildTools tools;
    int backupType = 4;
    bool rebuild = false;
    bool libraryProject = false;

    QString Path(const QString& fileName) const { return directory + fileName; }
    // An object or other file of the build as a batch file names it.
    QString Word(const QString& path) const;
    // The object a source compiles to.
    QString ObjectOf(const BuildSource& source) const;
    // Index of the first `.c` or `.asm` source, -1 when there is none.
    int FirstCompiledSource() const;
};

BuildTools ToolsFromSettings(const CSettingsStore& settings, const QString& projectDirectory);
BuildJob SnapshotJob(const CWorkspace& workspace, const CSettingsStore& settings, bool rebuild);
// The sources of a project directory's entries, words relative to that directory.
std::vector<BuildSource> SourcesOf(const QString& directory, const QStringList& entries);
