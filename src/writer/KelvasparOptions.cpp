/*
 * Turns the argument list into a CKelvasparParse without opening a port or a file. Qt's parser
 * splits the options, then each value is checked and stored, and last come the rules between
 * options. The order of the checks decides which outcome is reported: syntax errors, help, bad
 * values, no operation, then bad combinations. The first problem found ends the parse.
 */
#include "writer/KelvasparOptions.h"

#include "isp/IspDeviceProfile.h"
#include "writer/WriterLists.h"

#include <QCommandLineParser>

namespace {

// Giving a value name is what makes Qt expect a value after the option; without one it is a plain
// flag.
QCommandLineOption Option(const char* name, const char* valueName = nullptr)
{
    QCommandLineOption option(QString::fromLatin1(name));
    if (valueName != nullptr) {
        option.setValueName(QString::fromLatin1(valueName));
    }
    return option;
}

// Starts from a fresh parse, so options filled in before the error do not reach the caller.
CKelvasparParse Bad(const QString& error)
{
    CKelvasparParse parse;
    parse.result = CKelvasparParse::EResult::BadUsage;
    parse.error = error;
    return parse;
}

// Splitting keeps empty parts, so "COM1,,COM2" and a trailing comma are caught here. indexOf finds
// the first occurrence: in "COM1,COM2,COM1" the last entry is at 2 but is found at 0, hence a
// duplicate. Two workers on one port would compete for it.
std::optional<QString> CheckPorts(const QStringList& ports)
{
    for (int i = 0; i < ports.size(); ++i) {
        if (ports[i].trimmed().isEmpty()) {
            return QStringLiteral("--ports has an empty port name");
        }
        if (ports.indexOf(ports[i]) != i) {
            return QStringLiteral("--ports names %1 twice").arg(ports[i]);
        }
    }
    return std::nullopt;
}

}  // namespace

CKelvasparParse ParseKelvasparArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Makes "-port" mean the same as "--port"; by default Qt would read it as the letters p, o, r
    // and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port = Option("port", "P");
    const QCommandLineOption ports = Option("ports", "P1,P2,...");
    const QCommandLineOption baud = Option("baud", "N");
    const QCommandLineOption device = Option("device", "NAME");
    const QCommandLineOption eeprom = Option("eeprom");
    const QCommandLineOption erase = Option("erase");
    const QCommandLineOption blank = Option("blank");
    const QCommandLineOption write = Option("write");
    const QCommandLineOption noVerify = Option("no-verify");
    const QCommandLineOption verify = Option("verify");
    const QCommandLineOption read = Option("read", "OUT");
    const QCommandLineOption lock = Option("lock", "LEVEL");
    const QCommandLineOption autoRun = Option("auto");
    const QCommandLineOption expectChecksum = Option("expect-checksum", "SUM");
    const QCommandLineOption log = Option("log", "FILE");
    const QCommandLineOption fastReads = Option("fast-reads");
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, ports, baud, device, eeprom, erase, blank, write, noVerify, verify,
                       read, lock, autoRun, expectChecksum, log, fastReads, help});
    // Qt takes the first element for the program name and skips it, so one is put in front.
    // parse() returns errors, where process() would print them and exit the program.
    if (!parser.parse(QStringList{QStringLiteral("kelvaspar")} + arguments)) {
        return Bad(parser.errorText());
    }
    CKelvasparParse parse;
    // Comes before the value checks, so --help with a bad rate still prints the help, while an
    // unknown option has already failed above.
    if (parser.isSet(help)) {
        parse.result = CKelvasparParse::EResult::Help;
        return parse;
    }
    CKelvasparOptions& o = parse.options;
    if (parser.isSet(port) && parser.isSet(ports)) {
        return Bad(QStringLiteral("give --port or --ports, not both"));
    }
    if (parser.isSet(port)) {
        o.ports = QStringList{parser.value(port)};
    } else if (parser.isSet(ports)) {
        o.ports = parser.value(ports).split(u',');
        if (const auto error = CheckPorts(o.ports)) {
            return Bad(*error);
        }
    }
    if (parser.isSet(baud)) {
        // The rate is matched as text against the offered list, so the conversion below gets a
        // listed spelling.
        if (!WriterLists::BaudRates().contains(parser.value(baud))) {
            return Bad(QStringLiteral("bad rate %1 for --baud").arg(parser.value(baud)));
        }
        o.baud = parser.value(baud).toInt();
    }
    if (parser.isSet(device)) {
        const int index = IspDeviceIndexOfName(parser.value(device));
        if (index < 0) {
            return Bad(QStringLiteral("unknown device %1").arg(parser.value(device)));
        }
        o.deviceIndex = index;
    }
    o.eeprom = parser.isSet(eeprom);
    o.erase = parser.isSet(erase);
    o.blank = parser.isSet(blank);
    o.write = parser.isSet(write);
    // An explicit --verify wins over --no-verify; --no-verify just removes the check that --write
    // brings along.
    o.verify = parser.isSet(verify) || (o.write && !parser.isSet(noVerify));
    o.read = parser.isSet(read);
    o.readOut = parser.value(read);
    o.autoRun = parser.isSet(autoRun);
    o.autoVerify = !parser.isSet(noVerify);
    o.logPath = parser.value(log);
    o.fastReads = parser.isSet(fastReads);
    if (parser.isSet(expectChecksum)) {
        bool ok = false;
        QString text = parser.value(expectChecksum);
        if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
            text = text.mid(2);
        }
        const uint sum = text.toUInt(&ok, 16);
        // The bound keeps the cast to 16 bits lossless: "0x1A2B" loses its prefix and becomes
        // 6699, while "12345" is refused.
        if (!ok || sum > 0xFFFF) {
            return Bad(QStringLiteral("--expect-checksum takes four hexadecimal digits"));
        }
        o.expectChecksum = static_cast<std::uint16_t>(sum);
    }
    if (parser.isSet(lock)) {
        bool ok = false;
        const int level = parser.value(lock).toInt(&ok);
        // toInt returns 0 for text that is no number, and 0 is a valid level, so the ok flag has
        // to tell them apart.
        if (!ok || level < 0 || level > 6) {
            return Bad(QStringLiteral("--lock takes a level from 0 to 6"));
        }
        o.lockLevel = level;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return Bad(QStringLiteral("one image file at most"));
    }
    o.image = positional.value(0);
    // Tested before the combination rules, so --expect-checksum alone leads to the usage text and
    // not to a complaint about a missing image.
    if (!o.AnyOperation()) {
        parse.result = CKelvasparParse::EResult::NoOperation;
        return parse;
    }
    // Settings such as --no-verify, --eeprom and --fast-reads remain allowed beside --auto; just
    // the operations are refused.
    if (o.autoRun &&
        (o.erase || o.blank || o.write || parser.isSet(verify) || o.read || o.lockLevel)) {
        return Bad(QStringLiteral("--auto runs its own steps: give it alone"));
    }
    if ((o.write || o.verify || o.autoRun || o.expectChecksum) && o.image.isEmpty()) {
        return Bad(
            QStringLiteral("--write, --verify, --auto and --expect-checksum need an image file"));
    }
    if (o.read && o.readOut.isEmpty()) {
        return Bad(QStringLiteral("--read needs a file name"));
    }
    // There is one output name for the whole plan, so several ports would write to the same file.
    if (o.read && o.ports.size() > 1) {
        return Bad(QStringLiteral("--read takes one port"));
    }
    parse.result = CKelvasparParse::EResult::Run;
    return parse;
}
