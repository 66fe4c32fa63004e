#pragma once

#include "build/BuildJob.h"

#include <QByteArray>

// Beside the objects: the compiler settings they were compiled with (style, compiler, options,
// device), so that a Build after a changed option, device or compiler style compiles every
// source again instead of keeping objects the old settings made.
namespace CompileRecord {

QByteArray SettingsOf(const BuildJob& job);
// True when the record names other settings; a project without a record (built before records
// were kept) counts as unchanged.
bool SettingsChanged(const BuildJob& job);
// Without the record the next Build only misses a settings change, as before it was kept.
void Write(const BuildJob& job);

}  // namespace CompileRecord
