#pragma once

// The two numbers of the settings, as option.ini and workspace files hold them.

// The toolchain a project is built with; it also decides which reader loads the debug
// information (CDB for New style, stabs for Classic, OMF-51 for KEIL).
enum CompilerStyle { kStyleClassic = 1, kStyleNew = 2, kStyleKeil = 3 };

// What a build copies into the backup folders.
enum BackupType { kBackupNothing = 4, kBackupOutput = 5, kBackupAll = 6 };
