#pragma once

#include "workspace/CProjectFile.h"

class CSettingsStore;

// Loading of project records from their workspace files.
namespace ProjectLoader {

// The main project: source list; breakpoints relocated to this directory and validated; the
// `Option` section applied to the settings store; with `hwBreakpoints`, the file's hardware
// breakpoints appended to it; the attached libraries. Changes go back in one atomic write.
// False when that write failed (after the report), or when the file exists but cannot be read
// (then nothing is changed).
bool LoadMain(CProjectRecord& record, CSettingsStore& settings, QStringList* hwBreakpoints,
              const CProjectFile::FailureReport& onWriteFailed);

// A library sub-project: its source list and its own libraries, read only. The settings and
// hardware breakpoints of a library never replace the main project's, and its breakpoints are
// maintained when it is opened as a workspace of its own.
void LoadLibrary(CProjectRecord& record);

// Whether a `HaveLibrary` entry can name a library: a plain file name and a project path that
// ends in that name plus ".tvp". Anything else is dropped from the lists on load.
bool IsValidLibraryEntry(const QString& name, const QString& projectPath);

// A library's directory: the directory of its project path, resolved against the directory of
// the project that attaches it.
QString LibraryDirectory(const QString& parentDirectory, const QString& projectPath);

}  // namespace ProjectLoader
