// Watches of the KEIL style over an OMF-51 file: how each expression is read, and the member and
// element evaluations walking the reader's type entries against a scripted target whose values
// are stored high byte first.
#include "OmfWriter.h"
#include "WatchTestSupport.h"
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CKeilReader.h"
#include "debuginfo/CWatchModel.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"
#include "workspace/CProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace OmfTest;
using namespace WatchTest;
using Kind = IWatchEvaluator::Kind;
using Pass = IWatchEvaluator::Pass;

namespace {

//   struct inner { char c; int d; };                                  c 0, d 1
//   struct pair { int a; unsigned char b; struct inner in; struct pair *next; long l;
//                 <tag 0x26> w; <code 8> f; };                        a 0, b 2, in 3, next 6,
//                                                                     l 9, w 13, f 15
//   struct pair s at 0x08;  struct pair *p at 0x1A (3 bytes);  unsigned char buf[32] at 0x20;
//   int words[4] in XDATA at 0x100;  int count at 0x40;  struct inner pairs[2] at 0x50;
//   loop at 0x60: a pointer whose type points to itself.
QByteArray WatchProgram()
{
    COmfWriter omf;
    omf.Types({MemberList({{0, kChar, "c"}, {1, kInt, "d"}}),  // 0x20
               StructType(3, TypeEntry(0)),                    // 0x21 inner
               PointerType(3, TypeEntry(3)),                   // 0x22 pair *
               StructType(16, TypeEntry(4)),                   // 0x23 pair
               MemberList({{0, kInt, "a"},                     // 0x24
                           {2, kUChar, "b"},
                           {3, TypeEntry(1), "in"},
                           {6, TypeEntry(2), "next"},
                           {9, kLong, "l"},
                           {13, TypeEntry(6), "w"},
                           {15, 8, "f"}}),
               ArrayType(32, kUChar),          // 0x25
               OtherType(0x26),                // 0x26
               ArrayType(8, kInt),             // 0x27
               ArrayType(6, TypeEntry(1)),     // 0x28
               PointerType(2, TypeEntry(9))})  // 0x29
        .Symbols(kPublic, {{kData, 0x08, TypeEntry(3), "s"},
                           {kData, 0x1A, TypeEntry(2), "p"},
                           {kData, 0x20, TypeEntry(5), "buf"},
                           {kXdata, 0x100, TypeEntry(7), "words"},
                           {kData, 0x40, kInt, "count"},
                           {kData, 0x50, TypeEntry(8), "pairs"},
                           {kData, 0x60, TypeEntry(9), "loop"}});
    return omf.Bytes();
}

class KeilWatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_record.m_name = QStringLiteral("demo");
        m_record.m_directory = m_dir.path() + u'/';
        m_reader.KeilParse(WatchProgram());
        m_lookup.SetCompilerStyle(kStyleKeil);
        m_lookup.SetSource(kStyleKeil, &m_reader);
        m_lookup.SetKeilTypes(&m_reader);
        // s: a 0x1234, b 0xFE, in {0x7F, 0xBEEF}, next -> 0xA0, l 0x12345678, w 0xABCD
        m_memory.Set(0x08, QByteArray::fromHex("1234FE7FBEEF0000A012345678ABCD"));
        m_memory.Set(0x1A, QByteArray::fromHex("000008"));  // p = &s
        m_memory.Set(0xA0, QByteArray::fromHex("010233"));  // the next pair: a 0x0102, b 0x33
        m_memory.Set(0xA6, QByteArray::fromHex("000008"));  // whose next is s again
        m_memory.Set(0x06, QByteArray::fromHex("2211"));    // words[3], read internally
        m_memory.Set(0x60, QByteArray::fromHex("0060"));    // loop = &loop
        for (int i = 0; i < 32; ++i) {
            m_memory.Set(0x20 + i, QByteArray(1, static_cast<char>(i * 3)));  // buf
        }
    }

    // The sequencer's part in one evaluation: the start, each read answered by the target and
    // the continuation its reply's pass queues. The reads' payloads, in order.
    QStringList Evaluate(Kind kind, const QString& expression)
    {
        QStringList reads;
        Pass pass = m_model.StartEvaluation(kind, expression);
        for (int guard = 0; pass == Pass::Waiting && guard < 10; ++guard) {
            const QList<QByteArray> frames = m_sink.Take();
            if (frames.size() != 1) {
                ADD_FAILURE() << expression.toStdString() << ": " << frames.size() << " reads";
                break;
            }
            reads << QString::fromLatin1(frames[0].mid(2, frames[0].size() - 5));
            m_model.ResumeWithReply(kind, m_memory.Answer(frames[0]));
            if (m_queue.Take().isEmpty()) {
                break;  // done or failed on the reply
            }
            pass = m_model.ContinueEvaluation(kind);
        }
        return reads;
    }
    QStringList Row(const QString& expression)
    {
        m_model.FinishRefresh();
        for (int row = 1; row < m_model.RowCount(); ++row) {
            if (m_model.Cell(row, 0) == expression) {
                return {m_model.Cell(row, 1), m_model.Cell(row, 2)};
            }
        }
        return {};
    }

    QTemporaryDir m_dir;
    CProjectRecord m_record;
    CProjectFile m_project{m_record};
    CHeadlessUi m_ui;
    CCdbReader m_cdb{m_ui};
    CKeilReader m_reader;
    CSymbolLookup m_lookup{m_cdb, [] { return 0; }};
    CRecordingQueue m_queue;
    CRecordingSink m_sink;
    CTargetMemory m_memory;
    CWatchModel m_model{m_lookup, m_project, m_queue, m_sink};
};

TEST_F(KeilWatchTest, AddWatchReadsEachKindItsWay)
{
    const struct {
        const char* expression;
        QStringList queued;
        QStringList shown;  // after the "Display" reply "3412", where there is one
    } rows[] = {
        {"count", {"Display count"}, {"0x3412 (00010010b)", "13330"}},  // high byte first
        {"p", {"Display p"}, {"0x3412 (00010010b)", "pointer"}},
        {"s", {}, {"0x8[]", "struct"}},
        {"buf", {}, {"0x20[]", "array"}},
        {"s.a", {"WatchPointer s.a"}, {"??", "??"}},
        {"buf[3]", {"WatchArray buf[3]"}, {"??", "??"}},
        {"nothing", {}, {"??", "??"}},
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        EXPECT_EQ(m_queue.Take(), row.queued) << row.expression;
        m_model.StoreValue(row.expression, "3412");
        EXPECT_EQ(Row(row.expression), row.shown) << row.expression;
    }
}

TEST_F(KeilWatchTest, MembersAndElementsAreReadThroughTheTypeEntries)
{
    const struct {
        Kind kind;
        const char* expression;
        QStringList reads;
        QStringList shown;
    } rows[] = {
        {Kind::Pointer, "s.a", {"mI,0008,0002"}, {"0x1234 (00110100b)", "4660"}},
        {Kind::Pointer, "s.b", {"mI,000A,0001"}, {"0xfe (11111110b)", "254"}},
        {Kind::Pointer, "s.in.d", {"mI,000C,0002"}, {"0xbeef (11101111b)", "48879"}},
        {Kind::Pointer, "s.in", {}, {"0xb (00001011b)", "struct"}},
        {Kind::Pointer, "s.next", {"mI,000E,0003"}, {"0xa0 (10100000b)", "pointer"}},
        {Kind::Pointer, "s.l", {"mI,0011,0004"}, {"0x12345678 (01111000b)", "305419896"}},
        {Kind::Pointer, "s.w", {"mI,0015,0002"}, {"0xabcd (11001101b)", "43981"}},
        {Kind::Pointer,
         "s.next->a",
         {"mI,000E,0003", "mI,00A0,0002"},
         {"0x102 (00000010b)", "258"}},
        {Kind::Pointer, "p->b", {"mI,001A,0003", "mI,000A,0001"}, {"0xfe (11111110b)", "254"}},
        {Kind::Pointer,
         "p->next->b",
         {"mI,001A,0003", "mI,000E,0003", "mI,00A2,0001"},
         {"0x33 (00110011b)", "51"}},
        // Around the cycle s -> 0xA0 -> s -> 0xA0: each step is a token, the repeated read comes
        // from the cache.
        {Kind::Pointer,
         "p->next->next->next->a",
         {"mI,001A,0003", "mI,000E,0003", "mI,00A6,0003", "mI,00A0,0002"},
         {"0x102 (00000010b)", "258"}},
        {Kind::Array, "buf[0x10]", {"mI,0030,0001"}, {"0x30 (00110000b)", "48"}},
        {Kind::Array, "buf[10]", {"mI,002A,0001"}, {"0x1e (00011110b)", "30"}},
        {Kind::Array, "words[3]", {"mI,0106,0002"}, {"0x2211 (00010001b)", "8721"}},
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        m_queue.Take();
        EXPECT_EQ(Evaluate(row.kind, row.expression), row.reads) << row.expression;
        EXPECT_EQ(Row(row.expression), row.shown) << row.expression;
    }
}

TEST_F(KeilWatchTest, EvaluationsThatFail)
{
    const struct {
        Kind kind;
        const char* expression;
        QStringList reads;
    } rows[] = {
        {Kind::Pointer, "count.a", {}},  // neither structure nor pointer
        {Kind::Pointer, "s->a", {}},     // a structure takes "."
        {Kind::Pointer, "p.a", {}},      // a pointer takes "->"
        {Kind::Pointer, "s.nosuch", {}},
        {Kind::Pointer, "s.a.b", {}},   // a is no structure
        {Kind::Pointer, "s.a->b", {}},  // nor a pointer
        {Kind::Pointer, "s.f", {}},     // type code 8 cannot be shown
        {Kind::Pointer, "s.in.", {}},   // ends on an operator
        {Kind::Pointer, "s.in+c", {}},  // an operator that is none
        {Kind::Pointer, "nothing.a", {}},
        {Kind::Pointer, "loop->x", {"mI,0060,0002"}},  // its type points to itself: no members
        {Kind::Array, "pairs[1]", {}},                 // elements that are no plain values
        {Kind::Array, "count[1]", {}},
        {Kind::Array, "buf[]", {}},  // no index
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        m_queue.Take();
        EXPECT_EQ(Evaluate(row.kind, row.expression), row.reads) << row.expression;
        EXPECT_EQ(m_model.ContinueEvaluation(row.kind), Pass::Failed) << row.expression;
        EXPECT_EQ(Row(row.expression), (QStringList{"??", "??"})) << row.expression;
    }
}

TEST_F(KeilWatchTest, WithoutTheTypeQueriesNothingIsEvaluated)
{
    m_lookup.SetKeilTypes(nullptr);
    EXPECT_EQ(m_model.StartEvaluation(Kind::Pointer, "s.a"), Pass::Failed);
    EXPECT_EQ(m_model.StartEvaluation(Kind::Array, "buf[1]"), Pass::Failed);
    EXPECT_TRUE(m_sink.Take().isEmpty());
}

}  // namespace
