#pragma once

#include "debuginfo/ValueType.h"
#include "link/ITargetViews.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CSymbolLookup;
class ICommandQueue;
class IFrameSink;

// Evaluation of member expressions ("s.a", "p->a", "s.in.b", "p->next->a") and array elements
// ("buf[3]", "buf[0x10]") that need reads of target memory, some depending on the values of
// others. The evaluation runs in passes from the first token; each pass takes the values it
// already has from the read cache and stops at the first read it has not: in a pass the
// sequencer dispatched ("WatchPointer"/"WatchArray" and their "Continue" commands) it sends that
// read, in a pass run on the arrival of a reply it queues the continuation command instead.
//
// In the New style every read goes to the memory its symbol or pointer names ("mI", "mX" or
// "mC"; a generic pointer's third byte tells its area), and the value keeps its C type. The
// KEIL style reads with "mI" frames. The read cache pairs each sent read with its reply and lives
// for one evaluation.
//
// Grammar (New style): a name followed by any run of ".member", "->member" and "[index]", with a
// decimal index or a hexadecimal one written 0x... KEIL style: identifiers separated by "." or
// "->", or name[index].
//
// User-interface thread only (the sequencer hands its calls over).
class CWatchEvaluation {
public:
    using Pass = IWatchEvaluator::Pass;
    using Kind = IWatchEvaluator::Kind;

    // A finished pass's value: the item's raw value ("%4.4x") and sub-kind; in the New style the
    // typed place the expression names and, for a single value, its bytes as read.
    struct Result {
        Result(Pass p = Pass::Failed, std::uint32_t v = 0, int sub = 0)
            : pass(p), value(v), subKind(sub)
        {}
        Pass pass = Pass::Failed;
        std::uint32_t value = 0;
        int subKind = 0;
        bool typed = false;
        TypedPlace place;
        QByteArray bytes;
    };

    CWatchEvaluation(const CSymbolLookup& symbols, ICommandQueue& queue, IFrameSink& sink);

    // A new evaluation of the expression, with an empty read cache, and its first pass.
    Result Start(Kind kind, const QString& expression);
    // A pass that may send the next read.
    Result Continue(Kind kind);
    // The reply to the outstanding read joins the cache, then a pass runs in reply mode. A reply
    // when no read is outstanding is dropped (no pass).
    Result Resume(Kind kind, const QString& reply);
    // Forgets the evaluation and its cache.
    void Reset();

    const QString& Expression() const { return m_expression; }
    // The reads sent so far in this evaluation, in order.
    std::vector<QByteArray> SentReads() const;

private:
    enum class Mode { Send, OnReply };
    struct CachedRead {
        QByteArray request;  // the whole frame
        QString reply;       // the whole reply; empty until it has arrived
    };

    Result RunPass(Kind kind, Mode mode);
    Result PathPassCdb(Mode mode);
    // The bytes of a typed place, or nothing when the pass has to wait (or the place cannot be
    // read: `unreadable` is set then).
    std::optional<QByteArray> ReadPlace(const TypedPlace& place, Mode mode, bool& unreadable);
    std::optional<QByteArray> ReadBytes(char area, int address, int size, Mode mode);
    // A read not in the cache: sent in a send pass, else the continuation is queued.
    void SendOrContinue(const QByteArray& request, Mode mode);
    Result MemberPassKeil(Mode mode);
    Result ElementPassKeil(Mode mode);
    // The value at the address, or nothing when the pass has to wait for it. The emulator sends
    // the bytes lowest address first: SDCC's values are little-endian, the KEIL tools' big-endian.
    std::optional<std::uint32_t> Read(int address, int size, Mode mode);

    const CSymbolLookup& m_symbols;
    ICommandQueue& m_queue;
    IFrameSink& m_sink;
    QString m_expression;
    Kind m_kind = Kind::Pointer;
    std::vector<CachedRead> m_cache;
};
