/*
 * Runs a state machine over single bytes: Step hands each one to the handler of the current state,
 * and Emit appends the finished message and returns to Idle. Text and binary forms share the
 * opening '$', so the choice between them is made on the first payload characters and may be
 * undone later. Bytes read under a wrong assumption go onto a replay stack, which Feed empties
 * before it returns. Only the payload state treats '$' as a restart; in binary data it is an
 * ordinary byte.
 */
#include "server/FrameParser.h"

#include "server/WireText.h"

namespace Sim {

void CFrameParser::Reset()
{
    // The other working fields can keep old values, because each is set on the way into the state
    // that reads it.
    m_state = EState::Idle;
    m_payload.clear();
    m_message = CWireMessage();
    m_replay.clear();
}

void CFrameParser::Feed(uint8_t byte, std::vector<CWireMessage>& out)
{
    Step(byte, out);
    // A fall-back puts at most a header's worth of bytes back, and each fall-back needs fresh
    // bytes to happen again, so this ends.
    while (!m_replay.empty()) {
        uint8_t c = m_replay.back();
        m_replay.pop_back();
        Step(c, out);
    }
}

void CFrameParser::NoteSilence(std::chrono::steady_clock::duration quiet,
                               std::vector<CWireMessage>& out)
{
    if (InMessage() && quiet > m_stallTimeout) {
        Emit(EWireKind::Stalled, out);
    }
}

void CFrameParser::Replay(const uint8_t* bytes, size_t count)
{
    // Pushed backwards because Feed pops from the end. Bytes put back during a replay thus come
    // before those still waiting, which keeps the stream order.
    for (size_t i = count; i > 0; --i) {
        m_replay.push_back(bytes[i - 1]);
    }
}

void CFrameParser::StartPayload()
{
    m_state = EState::Payload;
    m_payload.clear();
    m_message = CWireMessage();
}

void CFrameParser::Emit(EWireKind kind, std::vector<CWireMessage>& out)
{
    m_message.kind = kind;
    // For these kinds the payload holds just the prefix, such as "TC", so it is not passed on as
    // text.
    if (kind != EWireKind::Download && kind != EWireKind::FlashFrame &&
        kind != EWireKind::BadDownload && kind != EWireKind::BadFlashFrame) {
        m_message.text = m_payload;
    }
    out.push_back(std::move(m_message));
    // A moved-from message has unspecified contents, so a fresh one is needed before the next '$'.
    m_message = CWireMessage();
    m_payload.clear();
    m_state = EState::Idle;
}

void CFrameParser::FallBackToText(const char* prefix)
{
    // The header bytes were text: go on as a payload that began with the prefix.
    m_message = CWireMessage();
    // The prefix is set directly, since stepping it through StepPayload would enter the binary
    // state again. For "$TC000000", the header bytes "0000" are replayed and the payload grows to
    // "TC0000" before new bytes follow.
    m_payload = prefix;
    m_state = EState::Payload;
    Replay(m_header, m_headerLength);
}

void CFrameParser::Step(uint8_t c, std::vector<CWireMessage>& out)
{
    switch (m_state) {
    case EState::Idle:
        if (c == '$') {
            StartPayload();
        }
        return;
    case EState::Payload:
        StepPayload(c, out);
        return;
    case EState::Trailer1:
    case EState::Trailer2:
    case EState::WriterTrailer:
        StepTrailer(c, out);
        return;
    case EState::DownloadHeader:
    case EState::DownloadData:
        StepDownload(c, out);
        return;
    case EState::DownloadEnd:
        StepDownloadEnd(c, out);
        return;
    case EState::FlashHeader:
    case EState::FlashData:
    case EState::FlashTrailer:
        StepFlash(c, out);
        return;
    }
}

void CFrameParser::StepPayload(uint8_t c, std::vector<CWireMessage>& out)
{
    if (c == '$') {
        StartPayload();
        return;
    }
    if (c == '#') {
        m_state = EState::Trailer1;
        return;
    }
    // Tested before the append, so 8192 bytes still pass and the next one drops the message. What
    // follows is noise until another '$'.
    if (m_payload.size() >= kMaxPayload) {
        Emit(EWireKind::Overflow, out);
        return;
    }
    m_payload += char(c);
    // The whole payload is compared, so these letters count only directly after the '$', not later
    // in a text.
    if (m_payload == "TC" || m_payload == "TD") {
        m_state = EState::DownloadHeader;
        m_message.downloadKind = m_payload[1];
        // The start value equals the byte sum of the opening: 0x24 + 0x54 + 0x43 = 0xBB for "$TC",
        // and one more for "$TD".
        m_sum = m_payload[1] == 'C' ? 0xBB : 0xBC;
        m_headerLength = 0;
        m_totalBytes = 0;
    } else if (m_payload == "pf") {
        m_state = EState::FlashHeader;
        m_headerLength = 0;
    }
}

void CFrameParser::StepTrailer(uint8_t c, std::vector<CWireMessage>& out)
{
    if (m_state == EState::WriterTrailer) {
        m_message.trailer = char(c);
        Emit(EWireKind::WriterText, out);
        return;
    }
    if (m_state == EState::Trailer1) {
        if (c == 'O') {
            m_state = EState::WriterTrailer;
        } else if (IsHexDigit(c)) {
            m_trailer1 = c;
            m_state = EState::Trailer2;
        } else {
            // The frame is dropped without a message, but the byte is parsed again, as it may be
            // the '$' of the next frame.
            m_state = EState::Idle;
            Replay(&c, 1);
        }
        return;
    }
    if (!IsHexDigit(c)) {
        m_state = EState::Idle;
        Replay(&c, 1);
        return;
    }
    int sum = HexValue(m_trailer1) << 4 | HexValue(c);
    Emit(sum == ByteSum(m_payload) ? EWireKind::DebugFrame : EWireKind::BadChecksum, out);
}

void CFrameParser::StepDownload(uint8_t c, std::vector<CWireMessage>& out)
{
    if (m_state == EState::DownloadData) {
        m_message.records.back().data.push_back(c);
        m_sum = uint8_t(m_sum + c);
        if (m_message.records.back().data.size() == m_expected) {
            m_state = EState::DownloadHeader;
            m_headerLength = 0;
        }
        return;
    }
    // Only the first header byte can end the download; a '#' later in the header is an address
    // byte.
    if (m_headerLength == 0 && c == '#') {
        m_state = EState::DownloadEnd;
        return;
    }
    m_header[m_headerLength++] = c;
    if (m_headerLength < 4) {
        return;
    }
    if (m_header[3] != 0x00) {
        // Once a record has been accepted the stream is surely binary, so a bad header then breaks
        // the download instead of turning it into text.
        if (m_message.records.empty()) {
            FallBackToText(m_message.downloadKind == 'C' ? "TC" : "TD");
        } else {
            Emit(EWireKind::BadDownload, out);
            Replay(m_header, m_headerLength);
        }
        return;
    }
    m_expected = m_header[0];
    m_totalBytes += 4 + m_expected;
    if (m_totalBytes > kMaxDownloadBytes) {
        Emit(EWireKind::Overflow, out);
        return;
    }
    // Added only after the header is accepted, so the sum never includes bytes that are handed
    // back.
    for (int i = 0; i < 4; ++i) {
        m_sum = uint8_t(m_sum + m_header[i]);
    }
    m_message.records.push_back({uint16_t(m_header[1] << 8 | m_header[2]), {}});
    m_message.records.back().data.reserve(m_expected);
    m_headerLength = 0;
    // A record of zero bytes is valid and leaves the state at the next header.
    if (m_expected > 0) {
        m_state = EState::DownloadData;
    }
}

void CFrameParser::StepDownloadEnd(uint8_t c, std::vector<CWireMessage>& out)
{
    m_header[m_headerLength++] = c;
    bool hexPair = IsHexDigit(m_header[0]) && (m_headerLength < 2 || IsHexDigit(m_header[1]));
    if (m_headerLength == 2 && hexPair &&
        (HexValue(m_header[0]) << 4 | HexValue(m_header[1])) == m_sum) {
        Emit(EWireKind::Download, out);
        return;
    }
    // A pair that does not match is not yet an error: the third byte decides. A wrong checksum is
    // therefore reported on the next byte, or as Stalled if none comes.
    if (m_headerLength < 3) {
        return;
    }
    if (c == 0x00) {
        // Not the end after all: a record of 0x23 bytes at addrHigh addrLow.
        m_header[3] = 0;
        // Shifts the bytes up from the top so none is overwritten early; '#' becomes the count and
        // StepDownload then receives the fourth byte.
        m_header[2] = m_header[1];
        m_header[1] = m_header[0];
        m_header[0] = '#';
        m_headerLength = 3;
        m_state = EState::DownloadHeader;
        StepDownload(0x00, out);
        return;
    }
    Emit(EWireKind::BadDownload, out);
    // A hexadecimal pair is taken as a wrong checksum and used up. Otherwise all three bytes may
    // belong to a new message.
    if (hexPair) {
        Replay(&m_header[2], 1);
    } else {
        Replay(m_header, 3);
    }
}

void CFrameParser::StepFlash(uint8_t c, std::vector<CWireMessage>& out)
{
    if (m_state == EState::FlashData) {
        m_message.data.push_back(c);
        if (m_message.data.size() == m_expected) {
            m_state = EState::FlashTrailer;
            m_trailerIndex = 0;
        }
        return;
    }
    if (m_state == EState::FlashTrailer) {
        static constexpr char kTrailer[] = "#OK";
        if (c != uint8_t(kTrailer[m_trailerIndex])) {
            Emit(EWireKind::BadFlashFrame, out);
            Replay(&c, 1);
            return;
        }
        if (++m_trailerIndex == 3) {
            Emit(EWireKind::FlashFrame, out);
        }
        return;
    }
    m_header[m_headerLength++] = c;
    if (m_headerLength < 4) {
        return;
    }
    size_t count = size_t(m_header[2]) << 8 | m_header[3];
    bool textForm = m_header[0] == ',' && IsHexDigit(m_header[1]) && IsHexDigit(m_header[2]) &&
                    IsHexDigit(m_header[3]);
    // In "pf,0A1" the count would be 0x4131, or 16689, which is past the limit of 4096 as well.
    if (textForm || count > kMaxFlashFrame) {
        FallBackToText("pf");
        return;
    }
    m_message.address = uint16_t(m_header[0] << 8 | m_header[1]);
    m_expected = count;
    m_message.data.reserve(count);
    // FlashData compares the size after adding a byte, so a zero count would never match there and
    // must skip it.
    m_state = count > 0 ? EState::FlashData : EState::FlashTrailer;
    m_trailerIndex = 0;
}

}  // namespace Sim
