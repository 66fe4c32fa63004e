/*
 * Builds the inputs of the stab tests by running external assemblers and linkers in a directory
 * the caller gives. Sources come from the fixture tree or from text made in a test, and the result
 * is an object with stabs or a linked 8051 image. The functions return an empty string on success
 * and a message otherwise, so each step runs only if the one before it returned nothing.
 */
#include "StabsFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace StabsTest {

namespace {

const QString kSources = QStringLiteral(KORVAN_FIXTURES "/debuginfo/stabs/");

// Runs a tool in a directory; empty on success.
QString Run(const QString& program, const QStringList& arguments, const QString& directory,
            const QString& package)
{
    // Checked first, so that a missing tool is reported with the package to install and not as a
    // failed start.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return program + " not found: install the Debian package " + package +
               " (scripts/setup.sh does)";
    }
    QProcess tool;
    tool.setWorkingDirectory(directory);
    // Error output is merged in, so readAll below returns the tool's own messages.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // A tool that could not start also ends up here, because waitForFinished then returns false.
    // The limit is 60 seconds.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return program + " " + arguments.join(' ') +
               " failed: " + QString::fromLocal8Bit(tool.readAll()) + tool.errorString();
    }
    return {};
}

// Copies a source into the directory, so that the tools write no path of this tree.
QString CopySource(const QString& file, const QString& directory)
{
    const QString copy = directory + "/" + file;
    // QFile::copy does not overwrite, so a copy from an earlier call has to go first. Nothing to
    // remove is no error.
    QFile::remove(copy);
    if (!QFile::copy(kSources + file, copy)) {
        return "cannot copy " + kSources + file + " to " + directory;
    }
    return {};
}

}  // namespace

QString AssembleStabs(const QString& name, const QString& directory, const QString& output)
{
    const QString source = name + ".s";
    QString error = CopySource(source, directory);
    if (error.isEmpty()) {
        error = Run("powerpc-linux-gnu-as", {"-o", output, source}, directory,
                    "binutils-powerpc-linux-gnu");
    }
    return error;
}

QString AssembleStabsText(const QByteArray& text, const QString& name, const QString& directory,
                          const QString& output)
{
    QFile source(directory + "/" + name + ".s");
    if (!source.open(QIODevice::WriteOnly) || source.write(text) != text.size()) {
        return "cannot write " + source.fileName();
    }
    // Closing flushes the text to disk before the assembler opens the file.
    source.close();
    return Run("powerpc-linux-gnu-as", {"-o", output, name + ".s"}, directory,
               "binutils-powerpc-linux-gnu");
}

// Overwrites n_desc of the first stab, which holds the entry count. The section is dumped to a
// file, changed and put back. The object path is resolved from the current directory of the
// process, as Run gets no directory here.
QString SetStabCount(const QString& object, int count)
{
    const QString section = object + ".stab";
    const QString tool = "powerpc-linux-gnu-objcopy";
    const QString package = "binutils-powerpc-linux-gnu";
    QString error = Run(tool, {"--dump-section", ".stab=" + section, object}, {}, package);
    if (!error.isEmpty()) {
        return error;
    }
    QFile file(section);
    // A stab takes 12 bytes, and n_desc follows 4 bytes of string offset, one of type and one of
    // other, hence offset 6.
    if (!file.open(QIODevice::ReadWrite) || file.size() < 12 || !file.seek(6)) {
        return "cannot rewrite " + section;
    }
    // High byte first, as the PowerPC object is big-endian: 300 is written as 01 2C. Higher bits
    // of the count are dropped.
    const char bytes[2] = {static_cast<char>(count >> 8), static_cast<char>(count)};
    if (file.write(bytes, 2) != 2) {
        return "cannot rewrite " + section;
    }
    file.close();
    return Run(tool, {"--update-section", ".stab=" + section, object}, {}, package);
}

QString Assemble8051(const QString& name, const QString& directory, const QString& output)
{
    const QString source = name + ".asm";
    QString error = CopySource(source, directory);
    if (error.isEmpty()) {
        error = Run("sdas8051", {"-o", name + ".rel", source}, directory, "sdcc");
    }
    // sdld names its output <name>.ihx whatever it is told.
    if (error.isEmpty()) {
        error = Run("sdld", {"-i", name + ".ihx", name + ".rel"}, directory, "sdcc");
    }
    const QString linked = directory + "/" + name + ".ihx";
    const QString target = directory + "/" + output;
    // When the wanted name is the linker's own, removing the target would delete the image just
    // linked.
    if (error.isEmpty() && linked != target) {
        QFile::remove(target);
        if (!QFile::rename(linked, target)) {
            error = "cannot rename " + linked + " to " + target;
        }
    }
    return error;
}

}  // namespace StabsTest
