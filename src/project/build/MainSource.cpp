/*
 * Picks the source that leads the link by searching assembly files on disk, so outside the KEIL
 * style those files must exist before it runs. Sources are tried in job order and the first match
 * wins; a file that cannot be opened ends the search at once, even if a later source would have
 * matched.
 */
#include "build/MainSource.h"

#include "build/BuildJob.h"
#include "settings/ToolchainProfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kVectorLabel = QByteArrayLiteral("__interrupt_vect:");

QString AssemblyOf(const BuildSource& source)
{
    if (BatchText::IsAsmSource(source.path)) {
        return source.path;
    }
    // Relies on a two-character suffix: "main.c" becomes "main.asm".
    return source.path.chopped(2) + ".asm";
}

bool HoldsVectorTable(QFile& file)
{
    // Read in blocks, keeping an overlap so a label across two blocks is still found.
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray block = carry + file.read(64 * 1024);
        if (block.contains(kVectorLabel)) {
            return true;
        }
        // One byte short of the label, so the carry can complete a split label but never holds a
        // whole one.
        carry = block.right(kVectorLabel.size() - 1);
    }
    return false;
}

}  // namespace

MainSourceResult FindMainSource(const BuildJob& job)
{
    const int first = job.FirstCompiledSource();
    if (job.tools.style == kStyleKeil) {
        return {first, QString()};
    }
    for (std::size_t i = 0; i < job.sources.size(); ++i) {
        const BuildSource& source = job.sources[i];
        if (!source.IsCompiled()) {
            continue;
        }
        const QString assembly = AssemblyOf(source);
        QFile file(assembly);
        if (!QFileInfo(assembly).isFile() || !file.open(QIODevice::ReadOnly)) {
            return {-1, assembly};
        }
        if (HoldsVectorTable(file)) {
            return {static_cast<int>(i), QString()};
        }
    }
    return {first, QString()};
}
