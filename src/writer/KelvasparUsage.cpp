/*
 * Supplies the help text as one constant string, which the command line prints to the output
 * stream for --help and to the error stream when no operation was given. Nothing in it is computed
 * from the parser or the tables, so the options, ranges, step order and statuses are written out
 * by hand. A change to any of them in the code needs the same change here, or the help and the
 * manual page made from it will disagree with the program.
 */
#include "writer/KelvasparOptions.h"

// The layout is read by the manual page generator (packaging/man): "Usage:" and "  or:" lines,
// a one-line summary, headings ending in ':' at the margin, items indented by two with their
// text two blanks further.
QString KelvasparUsage()
{
    // The raw literal keeps each blank and line break as typed, so the indentation the generator
    // reads is part of the data. The text starts right after the opening parenthesis to avoid an
    // empty first line, and ends with a line break because fputs adds none. A closing parenthesis
    // directly followed by a double quote would end the literal early. Values to keep in step with
    // the code: lock levels 0 to 6 with ParseKelvasparArguments, the result words with ResultName,
    // the statuses with the kExit constants, and the 10 ms pause with CFlashTiming.
    return QStringLiteral(
        R"(Usage: kelvaspar [IMAGE]
  or:  kelvaspar [--port P | --ports P1,P2,...] [OPTION...] OPERATION... [IMAGE]
The KORVAN flash writer for 8051-family chips on the Rariro52.

Kelvaspar erases, blank checks, writes, verifies, reads and locks the code flash or the
EEPROM of a chip in the Rariro52's socket. Without an operation option its dialog opens, with
IMAGE loaded; with one or more it runs them without a window, prints a progress line and
ends. IMAGE is an Intel HEX file, or for a name ending in .bin or .rom (in any case) a text
dump when every line is a comment ("/" first) or values of two hexadecimal digits each
followed by one separator, else the raw bytes of a read (exactly the code size, or the EEPROM
size with --eeprom, as --read saves them); a file that is neither is refused with the line
that is not dump text. Every load starts from an erased image (0xFF).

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
                       raw bytes, which --write loads back as they are
  --lock LEVEL         lock at security level 0 to 6
  --auto               the automatic procedure with the dialog's saved steps, alone; it
                       verifies unless --no-verify, and stops at the first step that fails
  --fast-reads         verify and read without the 10 ms pause before each read command
                       that the writer was specified with; faster, but not tried on real
                       hardware

They run in the order erase, blank check, write, verify, read, lock, whatever their order on
the command line, after the writer was asked for its device (a writer set to another device
is refused, naming both). The port, rate, device and automatic steps not given are the
dialog's saved ones.

Production line:
  --expect-checksum SUM
                       refuse an image whose checksum is not SUM (four hexadecimal digits);
                       the checksum, printed first, is the 16-bit sum of the image bytes from
                       the start of the memory to the image's end, erased bytes as FF
  --log FILE           append one line per chip, fields separated by tabs: the time (UTC),
                       port, image, checksum, the step it ended in and its result (ok, port,
                       verify, locked or failed)

With several ports a summary line per port ends the output.

Other options:
  -h, --help           print this text and exit

Exit status (with several ports, that of the first port that failed):
  0                    every step succeeded on every port
  1                    any other failure (no answer, a bad image file, another device)
  2                    bad usage
  3                    a port cannot be opened or went away
  4                    verify failure: the chip does not hold the image
  5                    the chip is locked

Environment:
  KORVAN_SYSTEM_DIR    the directory of kelvaspar.ini and option.ini (default:
                       $XDG_CONFIG_HOME/korvan, that is ~/.config/korvan)

Serial ports:
Opening the writer's port needs read and write access to its device, which on Debian belongs
to the group dialout: "sudo usermod -aG dialout $USER", then log in again.
)");
}
