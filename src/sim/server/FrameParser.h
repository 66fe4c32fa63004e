#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Cuts the byte stream from the PC into the messages of both roles.
//
//   stream      := { noise | message }     noise: any byte outside a message, the `+`
//                                          acknowledgement in front of every frame among it
//   debug frame := '$' payload '#' H H     payload: no '$' or '#'; H H its byte sum, hex
//   writer text := '$' text '#' 'O' X      X: 'K', or '%' after SD, '@' after GD
//   download    := '$' 'T' ('C'|'D') { count addrHigh addrLow 0x00 data[count] } '#' H H
//                  H H: 0xBB ('C') or 0xBC ('D') plus every record byte, modulo 256
//   flash frame := '$' 'p' 'f' addrHigh addrLow countHigh countLow data[count] '#' 'O' 'K'
//
// A '$' inside a payload starts the frame again (the bytes before it were noise). A download
// whose first record header does not end in 0x00 is text after all ("$TC000000#4B" is a
// frame); so is "$pf," followed by three hexadecimal digits (the text form of the flash
// frame). A '#' where a record header may start ends the download when the two characters
// after it are its checksum; otherwise a third byte of 0x00 makes it a record of 0x23 bytes.
// Every buffer is bounded: an over-long payload or download is dropped. Like a real programmer
// the parser has an inter-byte time-out: a message that stalls is dropped, so that a binary
// frame cut short cannot swallow the commands the PC sends after giving up on it (nor be
// closed, and programmed, by a later "#OK").
namespace Sim {

enum class EWireKind : uint8_t {
    DebugFrame,     // text: the payload, checksum verified
    BadChecksum,    // text: the payload; to be ignored
    WriterText,     // text: between '$' and '#'; trailer: the byte after "#O"
    Download,       // downloadKind 'C' or 'D', records
    BadDownload,    // wrong stream checksum or a broken record; to be ignored
    FlashFrame,     // address, data
    BadFlashFrame,  // the trailer was not "#OK"; to be ignored
    Overflow,       // a payload or download past the bounds; to be ignored
    Stalled,        // text: what had come of a message when the line went quiet; to be ignored
};

struct CDownloadRecord {
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

struct CWireMessage {
    EWireKind kind = EWireKind::DebugFrame;
    std::string text;
    char trailer = 0;
    char downloadKind = 0;
    std::vector<CDownloadRecord> records;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

class CFrameParser {
public:
    static constexpr size_t kMaxPayload = 8192;
    static constexpr size_t kMaxDownloadBytes = 0x10000 * 2;  // record bytes of one download
    static constexpr size_t kMaxFlashFrame = 4096;
    // Far above a byte time at any rate and the PC's pauses between the bytes it writes one
    // by one, and below the 1000 ms the PC waits for the answer to a flash frame, so that a
    // frame it gave up on is gone before its next command comes.
    static constexpr std::chrono::milliseconds kDefaultStallTimeout{500};

    explicit CFrameParser(std::chrono::milliseconds stallTimeout = kDefaultStallTimeout)
        : m_stallTimeout(stallTimeout)
    {}

    // Takes one byte; completed messages are appended to out (rarely more than one).
    void Feed(uint8_t byte, std::vector<CWireMessage>& out);
    // The line has been quiet for this long since the last byte fed: a message in progress is
    // dropped (Stalled, appended to out) when that is more than the stall time-out.
    void NoteSilence(std::chrono::steady_clock::duration quiet, std::vector<CWireMessage>& out);
    std::chrono::milliseconds StallTimeout() const { return m_stallTimeout; }
    // True while a message has begun and is not complete.
    bool InMessage() const { return m_state != EState::Idle; }
    void Reset();

private:
    enum class EState : uint8_t {
        Idle,
        Payload,
        Trailer1,
        Trailer2,
        WriterTrailer,
        DownloadHeader,
        DownloadData,
        DownloadEnd,
        FlashHeader,
        FlashData,
        FlashTrailer,
    };

    void Step(uint8_t c, std::vector<CWireMessage>& out);
    void StepPayload(uint8_t c, std::vector<CWireMessage>& out);
    void StepTrailer(uint8_t c, std::vector<CWireMessage>& out);
    void StepDownload(uint8_t c, std::vector<CWireMessage>& out);
    void StepDownloadEnd(uint8_t c, std::vector<CWireMessage>& out);
    void StepFlash(uint8_t c, std::vector<CWireMessage>& out);
    void StartPayload();
    void FallBackToText(const char* prefix);
    void Replay(const uint8_t* bytes, size_t count);
    void Emit(EWireKind kind, std::vector<CWireMessage>& out);

    std::chrono::milliseconds m_stallTimeout;
    EState m_state = EState::Idle;
    std::string m_payload;
    uint8_t m_trailer1 = 0;
    uint8_t m_header[4]{};
    size_t m_headerLength = 0;
    uint8_t m_sum = 0;
    size_t m_expected = 0;    // data bytes of the current record or flash frame
    size_t m_totalBytes = 0;  // record bytes of the current download
    size_t m_trailerIndex = 0;
    CWireMessage m_message;
    std::vector<uint8_t> m_replay;  // bytes to be parsed again, last first
};

}  // namespace Sim
