#pragma once

#include "hex/IntelHex.h"

#include <QByteArray>

// The normalised text of an image: one ":10" data record for every aligned 16-byte block from 0
// up to the block holding `highest` that is not all 0xFF, then ":00000001FF". Lines end in "\r\n"
// and hexadecimal digits are upper case. A highest address past the image stops at its last block.
QByteArray FormatNormalisedHex(const ProgramImage& image, int highest);
