#pragma once

#include "debuginfo/KeilItem.h"

#include <QByteArrayView>

// The record walk of an OMF-51 object file with the KEIL debug extensions.
//
// A record is a type byte, a 16-bit length (low byte first) and `length` bytes of contents whose
// last is a checksum (not checked); the next record starts length + 3 bytes further, and the walk
// ends when that is at or beyond the end of the file. Read into items:
//   0x06 content        segment id (3), code offset (4-5)
//   0x10 scope          block type (3), name length (4), name (5...)
//   0x20 type entries   from byte 3 to the checksum, entries by their tag (0x20 ... 0x28; any
//                       other tag ends the record)
//   0x22 debug items    def type (3), segment id (4), then from byte 5: line entries (def type 3:
//                       (length - 2) / 5 entries of offset, line, one byte not used) or symbols
//                       (def types 0 local and 1 public: segment type, offset, type index, name
//                       length, name, one byte not used)
//   0x24 source name    name length (6), name (7...): the current file from then on, lower case
// Any other record gives one bare item (index, type, length).
//
// Damaged input never makes the walk read outside the file: a field beyond the end of the file
// or of its record's contents reads as 0, a name is cut there, and entries are read only while
// they start inside the contents, whatever count or length the file claims.
KeilItemTable KeilReadItems(QByteArrayView file);
