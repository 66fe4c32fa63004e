#pragma once

#include <cstdint>

// What a hex view shows: a run of bytes starting at a base address. The view asks for the bytes
// it paints (only the visible rows), so a source may hold 512 bytes read from a target or a
// 64 KiB image without copying them into the view. Called on the user-interface thread only.
class IHexViewSource {
public:
    virtual ~IHexViewSource() = default;

    virtual int ByteCount() const = 0;
    // The address shown for offset 0.
    virtual std::uint32_t BaseAddress() const = 0;
    // offset is in [0, ByteCount()).
    virtual std::uint8_t ByteAt(int offset) const = 0;
    // A byte not known (not read yet, or a read that failed) is shown as "??".
    virtual bool IsByteKnown(int /*offset*/) const { return true; }
    // Whether typed hexadecimal digits reach EditNibble. Asked at each key press, so a source
    // may allow editing only while, say, a debug session runs.
    virtual bool IsEditable() const { return false; }
    // A typed digit (0..15) replaces the high (lowNibble false) or low nibble of the byte at
    // offset. True when the edit was taken: the view then moves its cursor on (high nibble to
    // low nibble, low nibble to the next byte's high nibble).
    virtual bool EditNibble(int /*offset*/, bool /*lowNibble*/, int /*digit*/) { return false; }
};
