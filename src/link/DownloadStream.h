#pragma once

#include <QByteArray>

// The code download stream (commands TC and TD), built from Intel HEX text. Not a frame:
//   "+$TC" or "+$TD"
//   for each data record (type 00) in text order: count, address high, address low, 0x00,
//       then the data bytes, all raw binary
//   "#" and two upper-case hexadecimal digits: the low byte of 0xBB (TC) or 0xBC (TD) plus every
//       raw byte (so the sum covers "$TC"/"$TD", unlike a frame's)
// Other record types are skipped; the end record (01) or the end of the text ends the stream.
// Record checksums are neither checked nor sent. A record that is cut short or holds a
// non-hexadecimal digit ends the stream before any of its bytes, so the emulator never gets a
// header whose data does not follow.
namespace DownloadStream {

enum class Kind { TargetCode, Monitor };

struct Stream {
    QByteArray header;   // sent as text
    QByteArray raw;      // sent one byte per write
    QByteArray trailer;  // sent as text
};

Stream Build(const QByteArray& hexText, Kind kind);

}  // namespace DownloadStream
