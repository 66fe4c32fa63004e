#pragma once

#include "hex/HexReader.h"

#include <QByteArray>

// The normalised text of the blocks a file loaded: one ":10" data record for every block that is
// not all 0xFF, in address order, then ":00000001FF". Blocks above 0xFFFF are preceded by an
// extended linear address record (type 04) wherever their 64 KiB bank changes, so a banked image
// keeps its layout; an image below 0x10000 gets none. Lines end in "\r\n", hexadecimal digits are
// upper case.
QByteArray FormatNormalisedHex(const CHexBlocks& blocks);

// The same for a 64 KiB image, over the blocks from 0 up to the one holding `highest` (a highest
// address past the image stops at its last block).
QByteArray FormatNormalisedHex(const ProgramImage& image, int highest);
