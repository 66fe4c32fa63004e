/*
 * Composes the command lines of a Windows batch file that compiles, assembles, links and archives.
 * The style in BuildTools decides the order of options, the separators and the output names.
 * SourceStep chooses the compile or assemble step by file extension, and LibraryLines strings such
 * steps together before archiving their objects. The results are plain text for the caller to
 * join.
 */
#include "build/BatchText.h"

#include "build/CommandLine.h"
#include "host/Paths.h"
#include "settings/ToolchainProfile.h"

using CommandLine::Operand;
using CommandLine::Quote;

namespace BatchText {

namespace {

// The source without its extension (B).
QString WithoutExtension(const QString& source)
{
    const QString name = Host::FileNameOf(source);
    // Looks for the dot in the file name only, so a dot in a directory name is left alone:
    // "a.b/crc.v2.c" becomes "a.b/crc.v2", and "a.b/main" stays as it is.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? source : source.left(source.size() - name.size() + dot);
}

// LibraryLines puts a tool name directly behind the result, so it has to end with the separator.
QString DirectoryWithSeparator(const QString& path)
{
    return Host::DirectoryOf(path);
}

}  // namespace

QString ObjectExtension(int style)
{
    return style == kStyleKeil ? QStringLiteral(".obj") : QStringLiteral(".rel");
}

bool IsCSource(const QString& name)
{
    return name.endsWith(u".c", Qt::CaseInsensitive);
}

bool IsAsmSource(const QString& name)
{
    return name.endsWith(u".asm", Qt::CaseInsensitive);
}

QString CompileStep(const BuildTools& t, const QString& source, bool withOptions)
{
    const QString cc = Quote(t.compiler);
    const QString s = Quote(source);
    if (t.style == kStyleKeil) {
        // This style puts the source before the options and adds them whatever withOptions says.
        return cc + " " + s + " " + t.compilerOption + "\r\n";
    }
    // The blank belongs to the options, so leaving them out leaves no double blank.
    const QString options = withOptions ? " " + t.compilerOption : QString();
    // The device is left out only for this style with a small page.
    if (t.style == kStyleNew && t.smallPage) {
        return cc + options + " -c " + s + "\r\n";
    }
    return cc + options + " -c " + t.device + " " + s + "\r\n";
}

QString AssembleStep(const BuildTools& t, const QString& source)
{
    const QString as = Quote(t.assembler);
    const QString s = Quote(source);
    switch (t.style) {
    case kStyleClassic: {
        const QString b = WithoutExtension(source);
        // Listing and object are named after the source: "crc.asm" gives "crc.lst" and "crc.rel".
        // The listing option is quoted as a whole so that a path with blanks stays one argument.
        return as + " " + t.asmOption + " " + Quote("-a=" + b + ".lst") + " " + s + " -o " +
               Quote(b + ".rel") + "\r\n";
    }
    case kStyleNew:
        return as + " " + t.asmOption + " " + s + "\r\n";
    default:
        return as + " " + s + " " + t.asmOption + "\r\n";
    }
}

QString SourceStep(const BuildTools& tools, const QString& source, bool withOptions)
{
    if (IsCSource(source)) {
        return CompileStep(tools, Operand(source), withOptions);
    }
    if (IsAsmSource(source)) {
        return AssembleStep(tools, Operand(source));
    }
    // An empty step tells the caller that the file is neither C nor assembler source; LibraryLines
    // relies on this to skip it.
    return QString();
}

QString GuardLines(const QString& object)
{
    // Ends the batch when the object was not made, so later steps do not run without it. Echo is
    // off during the test to keep it out of the output.
    return "@echo off\nif not exist " + Quote(object) + " exit\n@echo on\n";
}

QString LinkCommand(const BuildTools& t, const LinkObjects& objects, const QString& projectName)
{
    QString line;
    // Keil's linker takes its objects as a comma-separated list, the others as separate arguments.
    const QString separator = t.style == kStyleKeil ? QStringLiteral(", ") : QStringLiteral(" ");
    switch (t.style) {
    case kStyleClassic:
        // Classic and new style link through the compiler, so its options are repeated here. The
        // default case calls the linker itself.
        line = Quote(t.compiler) + " " + t.compilerOption + " ";
        if (!t.smallPage && !t.palomix) {
            line += t.device + " ";
        }
        break;
    case kStyleNew:
        line = Quote(t.compiler) + " " + t.compilerOption + " ";
        break;
    default:
        line = Quote(t.linker) + " ";
        break;
    }
    line += Quote(Operand(objects.main));
    for (const QString& object : objects.others) {
        line += separator + Quote(Operand(object));
    }
    if (!objects.libraries.isEmpty()) {
        // Adds the current directory to the library search path, and only when there are libraries
        // to find.
        line += " -L.";
        for (const QString& library : objects.libraries) {
            line += " " + Quote("-l" + library);
        }
    }
    switch (t.style) {
    case kStyleClassic:
        return line + " -o " + Quote(projectName + ".exe") + "\r\n";
    case kStyleNew:
        return line + " -o " + Quote(projectName + ".hex") + "\r\n";
    default: {
        // This style needs a second command: the linker writes the .exe, and oh51, looked up from
        // the compiler's directory, is then run on it.
        const QString oh51 = KeilToolPath(DirectoryWithSeparator(t.compiler), "oh51");
        return line + " TO \"" + projectName + ".exe\" " + t.linkerOption + "\r\n" + Quote(oh51) +
               " " + Quote(projectName + ".exe") + "\r\n";
    }
    }
}

QString LibraryLines(const BuildTools& t, const LibraryBatch& library)
{
    QString text;
    if (library.changeDirectory) {
        // A plain cd does not change the current drive, so a directory on D: first gets a line
        // "D:".
        if (Host::HasDriveLetter(library.directory)) {
            text += library.directory.left(2) + "\r\n";
        }
        text += "cd " + Quote(library.directory) + "\r\n";
    }
    QString objects;
    for (const QString& source : library.sources) {
        // Libraries pass false here, which drops the compiler options in the styles that honour
        // it.
        const QString step = SourceStep(t, source, false);
        if (step.isEmpty()) {
            continue;
        }
        text += step;
        // The compiler names an object after the source without its last extension
        // ("crc.v2.c" makes "crc.v2.rel"), so the archive lists it that way too.
        objects += " " + Quote(Operand(WithoutExtension(source) + ".rel"));
    }
    const QString tools = DirectoryWithSeparator(t.assembler);
    const QString archive = Quote("Lib" + library.name + ".a");
    // The archive must exist before ranlib can index it, so this line comes first. Both tools are
    // taken from the assembler's directory.
    text += Quote(tools + "ar") + " cr " + archive + objects + "\r\n";
    text += Quote(tools + "ranlib") + " " + archive + "\r\n";
    return text;
}

}  // namespace BatchText
