#pragma once

#include "debuginfo/KeilItem.h"

#include <QString>

// One line per item of a KEIL item table, with the fields of its kind, for comparison with
// expected texts and stored dumps:
//   #<record> <type> len <length> and then, by kind,
//   content seg <id> at <offset> | scope <block type> <name> | type <tag> [size, list, base,
//   members] | line <address>:<line> <file> | public/local <segment type> <address> <type> <name> |
//   debug <def type> | source <name>
QString DumpKeilItems(const KeilItemTable& items);
