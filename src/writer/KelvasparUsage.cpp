#include "writer/KelvasparOptions.h"

// The layout is read by the manual page generator (packaging/man): "Usage:" and "  or:" lines,
// a one-line summary, headings ending in ':' at the margin, items indented by two with their
// text two blanks further.
QString KelvasparUsage()
{
    return QStringLiteral(
        R"(Usage: kelvaspar [IMAGE]
  or:  kelvaspar [--port P | --ports P1,P2,...] [OPTION...] OPERATION... [IMAGE]
The KORVAN flash writer for 8051-family chips on the Rariro52.

Kelvaspar erases, blank checks, writes, verifies, reads and locks the code flash or the
EEPROM of a chip in the Rariro52's socket. Without an operation option its dialog opens, with
IMAGE loaded; with one or more it runs them without a window, prints a progress line and
ends. IMAGE is an Intel HEX file or a text dump (.bin, .rom).

Connection:
  --port P             the writer's port: COM1 to COM5, a device path, or simulator (a
                       simulated Rariro52 of this run's own, stopped at its end)
  --ports P1,P2,...    several writers at once, one worker each; their lines start with
                       the port
  --baud N             9600, 19200, 38400, 57600 or 115200
  --device NAME        ZENVA1.1, ZENVA2.0, ZENVA2.1, FELDAR1.0, MANTIVEX1.0 or ORDA1.0
  --eeprom             work on the EEPROM instead of the code flash

Operations:
  --erase              erase the chip
  --blank              blank check
  --write              write IMAGE, then verify it
  --no-verify          write without verifying
  --verify             verify against IMAGE
  --read OUT           read the memory into OUT: Intel HEX when OUT ends in .hex, else the
                       raw bytes
  --lock LEVEL         lock at security level 0 to 6
  --auto               the automatic procedure with the dialog's saved steps, alone

They run in the order erase, blank check, write, verify, read, lock, whatever their order on
the command line. The port, rate, device and automatic steps not given are the dialog's
saved ones.

Other options:
  -h, --help           print this text and exit

Exit status:
  0                    every step succeeded on every port
  1                    a step failed
  2                    bad usage

Environment:
  KORVAN_SYSTEM_DIR    the directory of kelvaspar.ini and option.ini (default:
                       $XDG_CONFIG_HOME/korvan, that is ~/.config/korvan)

Serial ports:
Opening the writer's port needs read and write access to its device, which on Debian belongs
to the group dialout: "sudo usermod -aG dialout $USER", then log in again.
)");
}
