#pragma once

#include <QStringList>

#include <string_view>

namespace CdbSources {

// The source files whose lines a .cdb text maps to code, in order of first mention: the file
// names of its C line records and "<module>.asm" for its assembler line records.
QStringList SourceFiles(std::string_view cdbText);

}  // namespace CdbSources
