#include "debuginfo/CdbSources.h"

#include "debuginfo/CdbTokenizer.h"

namespace CdbSources {

QStringList SourceFiles(std::string_view cdbText)
{
    using CdbDelimiters::kSetA;
    QStringList files;
    CCdbTokenizer tokens(cdbText);
    std::string_view token;
    // As the reader does: a token that is exactly L starts a line record wherever it stands.
    while (tokens.Next(kSetA, token)) {
        if (token != "L") {
            continue;
        }
        const std::string_view kind = tokens.Next(kSetA);
        if (kind != "C" && kind != "A") {
            continue;
        }
        const std::string_view name = tokens.Next(kSetA);
        if (name.empty()) {
            continue;
        }
        QString file = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        if (kind == "A") {
            file += QStringLiteral(".asm");
        }
        if (!files.contains(file)) {
            files.append(file);
        }
    }
    return files;
}

}  // namespace CdbSources
