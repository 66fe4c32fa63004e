/*
 * Turns the command line into a CServerOptions in one pass from left to right, then checks the
 * rules that span several options. The first error ends the pass with its reason in error, and
 * options stored before it keep their new values. A plain option given twice keeps the last value.
 */
#include "server/ServerOptions.h"

#include "server/SerialLine.h"

#include <algorithm>
#include <charconv>

namespace Sim {
namespace {

// The whole text must be a number: "0x1F" gives 31, while "12ab", "+5" and an empty text fail. A
// bare "0x" is too short for the hexadecimal branch, so it is read as decimal, stops at the x and
// fails too.
template <typename T> bool ParseInteger(const std::string& text, T& value)
{
    int base = 10;
    const char* begin = text.data();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

}  // namespace

bool ParseServerOptions(const std::vector<std::string>& args, CServerOptions& o, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only the first "=" splits, so "--log=a=b" keeps "a=b" as the value.
        if (size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        // With a value attached the flag falls through to the table below and is refused as
        // unknown.
        if (name == "--stop-on-eof" && !hasValue) {
            o.stopOnEof = true;
            continue;
        }
        static const char* const kValued[] = {"--link",  "--tty",    "--baud",       "--log",
                                              "--uart",  "--device", "--isp-status", "--erase-ms",
                                              "--fault", "--seed"};
        if (std::find_if(std::begin(kValued), std::end(kValued),
                         [&](const char* k) { return name == k; }) == std::end(kValued)) {
            error = "unknown option " + name;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        bool ok = true;
        if (name == "--link") {
            o.linkPath = value;
        } else if (name == "--tty") {
            o.ttyPath = value;
        } else if (name == "--log") {
            o.logPath = value;
        } else if (name == "--uart") {
            o.uartPath = value;
        } else if (name == "--baud") {
            ok = ParseInteger(value, o.baud) && IsSupportedBaud(o.baud);
        } else if (name == "--device") {
            auto device = FindDevice(value);
            ok = device.has_value();
            if (ok) {
                o.device = *device;
            }
        } else if (name == "--isp-status") {
            int status = 0;
            // The range is tested on the int, so 259 is refused instead of wrapping to 3 in the
            // cast.
            ok = ParseInteger(value, status) && status >= 2 && status <= 4;
            o.writerStatus = uint8_t(status);
        } else if (name == "--erase-ms") {
            ok = ParseInteger(value, o.eraseMs) && o.eraseMs >= 0 && o.eraseMs <= 600000;
        } else if (name == "--seed") {
            ok = ParseInteger(value, o.seed);
        } else if (name == "--fault") {
            // ParseFaultSpec gets error itself, so its failure returns here and skips the general
            // message below.
            if (!ParseFaultSpec(value, o.faults, error)) {
                return false;
            }
        }
        if (!ok) {
            error = "bad value \"" + value + "\" for " + name;
            return false;
        }
    }
    // Equal means both empty or both given; "--link=" counts as not given.
    if (o.linkPath.empty() == o.ttyPath.empty()) {
        error = "give exactly one of --link PATH and --tty DEVICE";
        return false;
    }
    if (!o.uartPath.empty() && (o.uartPath == o.linkPath || o.uartPath == o.ttyPath)) {
        error = "--uart needs a path of its own";
        return false;
    }
    return true;
}

}  // namespace Sim
