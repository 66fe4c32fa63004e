// Batch-file words: any list of words quoted and joined splits back into exactly those words,
// and splitting arbitrary text never fails.
#include "build/CommandLine.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CommandLine::Split(text);
    const QStringList words = text.split(u'\n');
    if (CommandLine::Split(CommandLine::Join(words)) != words) {
        std::abort();
    }
    return 0;
}
