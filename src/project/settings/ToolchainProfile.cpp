/*
 * Supplies the default tool paths and options of each compiler style and finds out whether a KEIL
 * directory holds its tools. Classic and New take their paths from the installation root, KEIL
 * from the directory passed in. KeilToolPath settles the file spelling for both the profile and
 * the missing-tool check, so the two look at the same files.
 */
#include "settings/ToolchainProfile.h"

#include "host/Paths.h"

#include <QFileInfo>

namespace {

// A path inside a command line: in double quotes when it holds a blank.
QString Arg(const QString& path)
{
    return path.contains(u' ') ? u'"' + path + u'"' : path;
}

}  // namespace

QString KeilToolPath(const QString& keilDirectory, const QString& tool)
{
    const QString plain = keilDirectory + tool;
    // The plain name wins when both files exist. When neither does, the plain path is still
    // returned, and the existence test in MissingKeilTool then fails on it.
    if (!QFileInfo::exists(plain) && QFileInfo::exists(plain + ".exe")) {
        return plain + ".exe";
    }
    return plain;
}

QString MissingKeilTool(const QString& keilDirectory)
{
    for (const char* tool : {"c51", "a51", "bl51", "oh51"}) {
        if (!QFileInfo::exists(KeilToolPath(keilDirectory, tool))) {
            return QStringLiteral("cannot find %1.exe").arg(tool);
        }
    }
    return QString();
}

ToolchainProfile ProfileForStyle(int style, const QString& keilDirectory)
{
    const QString root = Host::InstallRoot();
    switch (style) {
    case kStyleClassic:
        // The values fill ToolchainProfile by position, so they must follow the order of its
        // fields: path, then option, for compiler, assembler and linker.
        return {root + "bin/rozod", "--debug",           root + "bin/talasm",
                "-gstabs",          root + "bin/tallnk", ""};
    case kStyleNew:
        return {root + "bin/new/rozod",
                "--debug -I " + Arg(root + "include_new") + " -L " + Arg(root + "lib/build/small"),
                root + "bin/new/asx8051",
                "-cjl",
                root + "bin/new/aslink",
                ""};
    default: {
        // With a root of "/opt/my ide/" this becomes INCDIR("/opt/my ide/include_keil"), the
        // quotes standing inside the parentheses.
        const QString include = "INCDIR(" + Arg(root + "include_keil") + ")";
        return {KeilToolPath(keilDirectory, "c51"),
                "ROM(LARGE) DEBUG OBJECTEXTEND CODE " + include,
                KeilToolPath(keilDirectory, "a51"),
                "NOMOD51 GENONLY SET (LARGE) DEBUG XREF EP " + include,
                KeilToolPath(keilDirectory, "bl51"),
                "RAMSIZE(256)"};
    }
    }
}
