/*
 * Builds the simulator's help text from two fixed pieces with a generated device list between
 * them. The names come from Sim::KnownDeviceNames() on each call, so a change in what that returns
 * shows up in the help without an edit here. DeviceList does the line breaking, and RariroSimUsage
 * joins the pieces into a string that the caller owns.
 */
#include "RariroSimUsage.h"

#include "server/DeviceProfiles.h"

#include <sstream>

namespace {

// The device list, wrapped under the option texts' column.
std::string DeviceList()
{
    // Extraction with >> splits at white space, so the names arrive one by one and the spacing of
    // the source text has no effect on the wrapping. A name containing a blank would be treated as
    // two.
    std::istringstream words(Sim::KnownDeviceNames());
    const std::string indent(21, ' ');
    std::string out = indent;
    // Length of the current output line so far. As long as it equals indent.size() the line holds
    // no name yet, which both branches below use to tell a line's first name from the later ones.
    size_t column = indent.size();
    for (std::string word; words >> word;) {
        // The 1 stands for the blank before the name, and a line may be exactly 92 characters
        // long: at column 85 a name of 6 letters still fits (85 + 1 + 6 = 92), while one of 7
        // gives 93 and moves to the next line. The first test keeps a line's first name where it
        // is, so a name too long for any line overflows instead of leaving an empty line above it.
        if (column > indent.size() && column + 1 + word.size() > 92) {
            out += "\n" + indent;
            column = indent.size();
        } else if (column > indent.size()) {
            // The separator is written before a name, not after it, so no line ends in a blank; it
            // must be counted too, or later lines would run over the limit.
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    // The line break ends the last row of names, so that the text after the list starts at the
    // margin.
    return out + "\n";
}

}  // namespace

// The layout is read by the manual page generator (packaging/man): "Usage:" and "  or:" lines,
// a one-line summary, headings ending in ':' at the margin, items indented by two with their
// text two blanks further.
std::string RariroSimUsage()
{
    // The first literal ends with a line break after "one of", and the list brings its own indent
    // and final line break, so the three parts join without extra blanks. The second literal's
    // text begins right behind its opening parenthesis: the two blanks before --uart belong to the
    // help, while the indent of the source line does not. DeviceList() returns a std::string,
    // which is what makes + work between the literals. The exit codes are typed out here and have
    // to agree with what the program returns, such as the 2 of UsageError.
    return R"(Usage: rariro-sim --link PATH [OPTION...]
  or:  rariro-sim --tty DEVICE [OPTION...]
  or:  rariro-sim --exec FILE.hex [--max-instructions N] [--stop-on-idle] [--dump LIST]
               [--cdb FILE.cdb] [--uart-out FILE] [--uart-in FILE] [--state FILE]
               [--exit-on xdata:ADDR] [--exit-on-pc ADDR] [--exit-on-symbol NAME]
               [--timeout-cycles N] [--profile OUT] [--coverage OUT.info]
A simulator of the Rariro52 in-circuit emulator and flash programmer.

rariro-sim answers as the Rariro52 in both of its roles, in-circuit emulator and flash
programmer, with an 8051 core behind them, so that the IDE and the flash writer run without a
board. It serves until Ctrl-C or SIGTERM and prints one line saying what it serves and where.

Serving mode:
  --link PATH          serve on a new pseudo-terminal; PATH, which must not exist yet (a
                       dangling link left by a killed simulator is replaced), becomes a
                       symbolic link to it and is removed at the end
  --tty DEVICE         serve on an existing serial device instead
  --baud N             the line rate: the timing of a real line on --link, the device's rate
                       on --tty (default 9600 there)
  --device NAME        the chip, by IDE option or writer name (default DO80Z520); one of
)" + DeviceList() +
           R"(  --uart PATH          give the target program's serial port a pseudo-terminal link of its
                       own
  --log FILE           append a traffic log to FILE (not a FIFO)
  --isp-status N       the writer status at start: 2 programming, 3 or 4 emulation (default 3)
  --erase-ms MS        how long a chip erase takes (default 20)
  --fault SPEC         reproducible line faults: drop=P,corrupt=P,garbage=P,delay=MS,
                       silence=N,disconnect=N
  --seed N             the seed of the fault generator (default 1)
  --stop-on-eof        also stop when standard input ends (the program that started the
                       simulator and holds its input has gone)

Program mode, without a serial line:
  --exec FILE.hex      run this program from reset and print the core's final state, one
                       name=value line each
  --max-instructions N
                       stop after N instructions
  --stop-on-idle       stop before an SJMP to itself (80 FE)
  --dump LIST          what to print besides the registers: iram, xdata:XXXX-YYYY,
                       comma-separated
  --cdb FILE.cdb       the program's SDCC debug file: function names and C lines
  --uart-out FILE      write what the program transmits on its serial port to FILE as it
                       is sent ('-': standard output, and the state goes to standard error);
                       without it the output is dropped
  --uart-in FILE       feed FILE ('-': standard input) to the serial receiver, one frame at a
                       time at the rate the program set
  --state FILE         write the final state to FILE instead
  --exit-on xdata:ADDR end the run at the program's write to external data ADDR; the byte
                       written is the exit status
  --exit-on-pc ADDR    end the run before the instruction at ADDR (hex), status 0
  --exit-on-symbol NAME
                       the same at the entry of a function of the --cdb file
  --timeout-cycles N   end the run after N machine cycles, status 124
  --profile OUT        write the cycles and calls of each function (inclusive and exclusive)
                       to OUT, and the call stacks in folded form to OUT.folded
  --coverage OUT.info  write the C lines and branches run, as an lcov tracefile (needs --cdb)

Other options:
  -h, --help           print this text and exit

Options take their value as the next argument or after '='.

Exit status:
  0                    served until stopped, or the program ran to its idle loop, to the
                       instruction count or to its --exit-on-pc/--exit-on-symbol address
  N                    the byte the program wrote to its --exit-on address
  1                    the line could not be set up or was lost, or the program could not be
                       loaded or stopped on anything else, or an output could not be written
  2                    bad usage, or a --exit-on-symbol the debug file does not have
  124                  the --timeout-cycles time-out
)";
}
