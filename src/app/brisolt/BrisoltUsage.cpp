/*
 * Supplies the whole help text of the IDE as one constant string. The program's main writes it to
 * standard output with fputs when --help or -h is among the arguments, before any application
 * object exists, so it must stay usable without Qt. The literal has static storage: the pointer
 * stays valid for the life of the program and the caller must not free it.
 */
#include "BrisoltUsage.h"

// The layout is read by the manual page generator (packaging/man): "Usage:" and "  or:" lines,
// a one-line summary, headings ending in ':' at the margin, items indented by two with their
// text two blanks further.
const char* BrisoltUsage()
{
    // A raw string, so line breaks, blanks and double quotes reach the output as typed, without
    // escapes. It starts right behind the opening parenthesis to avoid an empty first line, and it
    // ends at the first closing parenthesis directly followed by a double quote, so that pair
    // cannot appear in the text. The option names, limits and exit codes are plain words here, not
    // taken from constants: a changed option or default has to be changed here as well.
    return R"(Usage: brisolt [WORKSPACE.tvp | FILE...]
  or:  brisolt --batch FILE.MAC [--junit FILE] [--timeout SECONDS]
  or:  brisolt --build WORKSPACE.tvp [--rebuild | --clean]
  or:  brisolt --dap [--dap-log FILE]
The KORVAN IDE for 8051-family microcontrollers.

Brisolt keeps C and assembler projects in workspaces, builds them with the SDCC toolchain,
debugs them at source level through the Rariro52 in-circuit emulator on a serial line,
updates the target's flash and runs macros for unattended build-and-test runs.

Window mode:
  WORKSPACE.tvp        open this workspace in the main window
  FILE...              open these files in the editor

Batch mode, without a window:
  --batch FILE.MAC     run this macro; questions are answered Yes, the output tabs and the
                       macro log are printed as they grow
  --junit FILE         also write a JUnit XML report, one test case per check
  --timeout SECONDS    stop the macro when it has not ended after this many seconds
                       (default 3600; 0 for no limit; at most 86400, a day)

Build mode, without a window:
  --build WORKSPACE.tvp
                       build this workspace as Build does (only what changed); the BUILD
                       output is printed on standard output as it grows
  --rebuild            with --build: rebuild everything, as ReBuild All does
  --clean              with --build: delete what the builds made, as Clean does

Debug adapter mode:
  --dap                serve the Debug Adapter Protocol on standard input and output
  --dap-log FILE       also write the protocol's messages to FILE

Other options:
  -h, --help           print this text and exit

Exit status:
  0                    success; in batch mode, the macro ran to its end; in build mode,
                       the build (or clean) succeeded
  1                    the macro stopped on a failure (BUILD_ERROR, WRITEFLASH_ERROR,
                       STOP_ERROR, GO_ERROR, ASSERT_ERROR, a command no rule matches) or ran
                       out of time; in build mode, a build error or a workspace that
                       cannot be read, opened or built
  2                    bad usage, or a macro file that cannot be read

Environment:
  KORVAN_ROOT          the installation root (default: the directory above the program's
                       bin/)
  KORVAN_SYSTEM_DIR    the directory of option.ini, brisolt.ini, debug.txt and macro.txt
                       (default: $XDG_CONFIG_HOME/korvan, that is ~/.config/korvan)

Serial ports:
Opening the emulator's port needs read and write access to its device, which on Debian belongs
to the group dialout: "sudo usermod -aG dialout $USER", then log in again.
)";
}
