#pragma once

// What the watch tests stand in for: the sequencer's queue, the line to the emulator and the
// target's internal memory, and the symbol lookups of the readers that arrive later.

#include "debuginfo/CSymbolLookup.h"
#include "link/CEmulatorProtocol.h"
#include "link/ICommandQueue.h"
#include "link/IFrameSink.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <map>
#include <ostream>

inline void PrintTo(const SymbolInfo& s, std::ostream* os)
{
    *os << "{size " << s.size << ", area " << s.area << ", address 0x" << std::hex << s.address
        << ", kind 0x" << s.kind << std::dec << "}";
}

namespace WatchTest {

// A program's records as SDCC 4.2 writes them:
//   struct inner { char c; int d; };                         // c at 0, d at 1
//   struct pair { int a; char b; struct inner in; struct pair *next; long l; char *f; };
//                                                            // a 0, b 2, in 3, next 6, l 9, f 13
//   struct pair s;          data 0x08     struct pair *p;   data 0x1A (generic pointer)
//   unsigned char buf[32];  data 0x20     int words[4];     xdata 0x100
//   int count;              data 0x40     char deep;        idata 0x90
//   long big;               xdata 0x200   wide: a plain value of 8 bytes, data 0x60
//   struct inner pairs[2];  data 0x50     flag: a bit (space H); orphan, k: no address record
//   dup: listed first in space H, then in data
//   add() 0x100-0x120 with local k at 0x42 (module demo); twice() 0x130-0x140 with local k at
//   0x44 (module util); main() 0x150-0x1A0.
inline constexpr const char* kDemoCdb =
    "M:demo\n"
    "F:G$add$0_0$0({2}DF,SI:S),C,0,0,0,0,0\n"
    "T:Fdemo$pair[({0}S:S$a$0_0$0({2}SI:S),Z,0,0)({2}S:S$b$0_0$0({1}SC:U),Z,0,0)"
    "({3}S:S$in$0_0$0({3}STinner:S),Z,0,0)({6}S:S$next$0_0$0({3}DG,STpair:S),Z,0,0)"
    "({9}S:S$l$0_0$0({4}SL:S),Z,0,0)({13}S:S$f$0_0$0({3}DG,SC:U),Z,0,0)]\n"
    "T:Fdemo$inner[({0}S:S$c$0_0$0({1}SC:U),Z,0,0)({1}S:S$d$0_0$0({2}SI:S),Z,0,0)]\n"
    "S:G$s$0_0$0({16}STpair:S),E,0,0\n"
    "S:G$p$0_0$0({3}DG,STpair:S),E,0,0\n"
    "S:G$buf$0_0$0({32}DA32d,SC:U),E,0,0\n"
    "S:G$words$0_0$0({8}DA4d,SI:S),F,0,0\n"
    "S:G$count$0_0$0({2}SI:S),E,0,0\n"
    "S:G$deep$0_0$0({1}SC:U),G,0,0\n"
    "S:G$big$0_0$0({4}SL:S),F,0,0\n"
    "S:G$wide$0_0$0({8}SF:S),E,0,0\n"
    "S:G$pairs$0_0$0({6}DA2d,STinner:S),E,0,0\n"
    "S:G$flag$0_0$0({1}SC:U),H,0,0\n"
    "S:G$orphan$0_0$0({2}SI:S),E,0,0\n"
    "S:G$k$0_0$0({2}SI:S),E,0,0\n"
    "S:G$dup$0_0$0({1}SC:U),H,0,0\n"
    "S:G$dup$0_0$0({1}SC:U),E,0,0\n"
    "S:G$add$0_0$0({2}DF,SI:S),C,0,0\n"
    "S:Ldemo.add$k$1_0$1({2}SI:S),E,0,0\n"
    "L:G$s$0_0$0:8\n"
    "L:G$p$0_0$0:1A\n"
    "L:G$buf$0_0$0:20\n"
    "L:G$words$0_0$0:100\n"
    "L:G$count$0_0$0:40\n"
    "L:G$deep$0_0$0:90\n"
    "L:G$big$0_0$0:200\n"
    "L:G$wide$0_0$0:60\n"
    "L:G$pairs$0_0$0:50\n"
    "L:G$flag$0_0$0:3\n"
    "L:G$dup$0_0$0:70\n"
    "L:Ldemo.add$k$1_0$1:42\n"
    "L:Lutil.twice$k$1_0$1:44\n"
    "L:G$add$0$0:100\n"
    "L:XG$add$0$0:120\n"
    "L:G$twice$0$0:130\n"
    "L:XG$twice$0$0:140\n"
    "L:G$main$0$0:150\n"
    "L:XG$main$0$0:1A0\n";

// Program counters inside the functions of kDemoCdb.
inline constexpr int kInAdd = 0x110;
inline constexpr int kInTwice = 0x135;
inline constexpr int kInMain = 0x160;

// Records the queued commands and how often the sequencer was started.
class CRecordingQueue : public ICommandQueue {
public:
    void QueueCommand(const QString& text) override { m_queued << text; }
    void DispatchNext() override { ++m_dispatches; }
    QStringList Take()
    {
        QStringList queued = m_queued;
        m_queued.clear();
        return queued;
    }
    QStringList m_queued;
    int m_dispatches = 0;
};

// Records the frames sent.
class CRecordingSink : public IFrameSink {
public:
    void SendText(const QByteArray& text) override { m_frames << text; }
    void WriteRawByte(std::uint8_t) override {}
    QList<QByteArray> Take()
    {
        QList<QByteArray> frames = m_frames;
        m_frames.clear();
        return frames;
    }
    QList<QByteArray> m_frames;
};

// The emulator's memories: answers an "m<I|X|C>,<address>,<size>" frame with the bytes from
// that address of that memory, lowest first, in a reply frame. Bytes never set read as 0.
class CTargetMemory {
public:
    void Set(int address, const QByteArray& bytes, char area = 'I')
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            m_bytes[{area, address + static_cast<int>(i)}] = static_cast<std::uint8_t>(bytes[i]);
        }
    }
    QString Answer(const QByteArray& frame) const
    {
        static const QRegularExpression kRead(
            QStringLiteral("^\\+\\$m([IXC]),([0-9A-F]{4}),([0-9A-F]{4})#[0-9A-F]{2}$"));
        const auto match = kRead.match(QString::fromLatin1(frame));
        if (!match.hasMatch()) {
            return QStringLiteral("+$E01#A6");
        }
        const char area = match.captured(1).front().toLatin1();
        const int address = match.captured(2).toInt(nullptr, 16);
        const int size = match.captured(3).toInt(nullptr, 16);
        QByteArray payload;
        for (int i = 0; i < size; ++i) {
            const int at = area == 'I' ? (address + i) & 0xFF : address + i;
            const auto it = m_bytes.find({area, at});
            payload += QByteArray(1, static_cast<char>(it == m_bytes.end() ? 0 : it->second))
                           .toHex()
                           .toUpper();
        }
        return QString::fromLatin1(CEmulatorProtocol::Frame(payload));
    }

private:
    std::map<std::pair<char, int>, std::uint8_t> m_bytes;
};

// The lookup a later reader plugs in: answers from a table.
class CTableSymbols : public ISymbolSource {
public:
    SymbolInfo LookUpSymbol(const QString& name, int) const override
    {
        const auto it = m_symbols.find(name);
        return it == m_symbols.end() ? SymbolInfo{} : it->second;
    }
    std::map<QString, SymbolInfo> m_symbols;
};

}  // namespace WatchTest
