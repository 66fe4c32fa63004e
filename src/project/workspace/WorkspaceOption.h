#pragma once

class CProfileFile;
class CSettingsStore;

// The `Option` section of a workspace file: the project's copy of the tool and emulator
// settings, which overrides the settings store when the project is loaded and is rewritten from
// it when the workspace is saved. Its keys and their order are the workspace columns of
// settings/SettingsKeys.h.
namespace WorkspaceOption {

// The seven tool keys a new workspace file starts with, in their order.
void WriteToolKeys(CProfileFile& file, const CSettingsStore& settings);
// `CompilerStyle` and `BackupType` (decimal) and the twelve settings keys.
void WriteSettings(CProfileFile& file, const CSettingsStore& settings);
// Overrides the store: style (1..3, else 2) and backup type (4..6, else 4) always, read as
// hexadecimal; each other key only when it has a value. An empty `Device` selects the default
// device, and the file then receives it.
void ApplySettings(CProfileFile& file, CSettingsStore& settings);

int ReadStyle(const CProfileFile& file);
int ReadBackupType(const CProfileFile& file);

}  // namespace WorkspaceOption
