// The watch window's model over the CDB records of kDemoCdb: how each expression is read, the
// passes of member and element evaluations against a scripted target, the rows shown, the
// edits of the cells and the watch list kept in the workspace file.
#include "WatchTestSupport.h"
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CWatchModel.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"
#include "workspace/CProjectFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

using namespace WatchTest;
using Kind = IWatchEvaluator::Kind;
using Pass = IWatchEvaluator::Pass;

namespace {

QByteArray ReadFrame(const char* payload)
{
    return CEmulatorProtocol::Frame(payload);
}

QString Reply(const char* payload)
{
    return QString::fromLatin1(CEmulatorProtocol::Frame(payload));
}

class WatchModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_record.m_name = QStringLiteral("demo");
        m_record.m_directory = m_dir.path() + u'/';
        m_cdb.CdbParse(kDemoCdb, {});
        m_model.SetSessionActive([this] { return m_sessionActive; });
        // struct pair s at 0x08: a 0x1234, b 0xFE, in {0x7F, 0xBEEF}, next -> 0xA0, l 0x12345678
        m_memory.Set(0x08, QByteArray::fromHex("3412FE7FEFBEA0004078563412"));
        m_memory.Set(0x1A, QByteArray::fromHex("080040"));  // p = &s (a data-space pointer)
        m_memory.Set(0xA0, QByteArray::fromHex("020133"));  // the next pair: a 0x0102, b 0x33
        for (int i = 0; i < 32; ++i) {
            m_memory.Set(0x20 + i, QByteArray(1, static_cast<char>(i * 3)));  // buf
        }
        m_memory.Set(0x106, QByteArray::fromHex("2211"), 'X');  // words[3]
    }

    // Plays the sequencer through one evaluation: the start, each read answered by the target,
    // and the continuation the reply's pass queues. The reads' payloads, in order.
    QStringList Evaluate(Kind kind, const QString& expression)
    {
        const QString continuation =
            kind == Kind::Pointer ? "WatchPointerContinue" : "WatchArrayContinue";
        QStringList reads;
        Pass pass = m_model.StartEvaluation(kind, expression);
        for (int guard = 0; pass == Pass::Waiting && guard < 10; ++guard) {
            const QList<QByteArray> frames = m_sink.Take();
            if (frames.size() != 1) {
                ADD_FAILURE() << expression.toStdString() << ": " << frames.size()
                              << " reads sent by a waiting pass";
                break;
            }
            reads << QString::fromLatin1(frames[0].mid(2, frames[0].size() - 5));
            m_model.ResumeWithReply(kind, m_memory.Answer(frames[0]));
            const QStringList queued = m_queue.Take();
            if (queued.isEmpty()) {
                break;  // done or failed on the reply
            }
            EXPECT_EQ(queued, QStringList{continuation});
            pass = m_model.ContinueEvaluation(kind);
        }
        EXPECT_TRUE(m_sink.m_frames.isEmpty());
        return reads;
    }
    int RowOf(const QString& expression) const
    {
        const auto& items = m_model.Items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].expression == expression) {
                return static_cast<int>(i) + 1;
            }
        }
        return -1;
    }
    QStringList RowTexts(int row) const
    {
        return {m_model.Cell(row, 0), m_model.Cell(row, 1), m_model.Cell(row, 2)};
    }
    QStringList WatchList() const
    {
        QStringList list;
        for (int i = 1; i <= m_project.WatchCount(); ++i) {
            list << m_project.WatchAt(i);
        }
        return list;
    }

    QTemporaryDir m_dir;
    CProjectRecord m_record;
    CProjectFile m_project{m_record};
    CHeadlessUi m_ui;
    CCdbReader m_cdb{m_ui};
    std::atomic<int> m_pc{kInAdd};
    CSymbolLookup m_lookup{m_cdb, [this] { return m_pc.load(); }};
    CRecordingQueue m_queue;
    CRecordingSink m_sink;
    CTargetMemory m_memory;
    CWatchModel m_model{m_lookup, m_project, m_queue, m_sink};
    bool m_sessionActive = true;
};

TEST_F(WatchModelTest, AddWatchReadsEachKindOfExpressionItsWay)
{
    const struct {
        const char* expression;
        QStringList queued;
        int kind;
        int address;
    } rows[] = {
        {"count", {"Display count"}, WatchItem::kPlain, 0x40},
        {"big", {"Display big"}, WatchItem::kPlain, 0x200},
        {"s", {}, WatchItem::kStruct, 0x08},
        {"p", {"Display p"}, WatchItem::kPointer, 0x1A},
        {"buf", {}, WatchItem::kArray, 0x20},
        {"k", {"Display k"}, WatchItem::kPlain, 0x42},  // a local in scope
        {"s.a", {"WatchPointer s.a"}, WatchItem::kUnknown, 0},
        {"p->next->b", {"WatchPointer p->next->b"}, WatchItem::kUnknown, 0},
        {"buf[3]", {"WatchArray buf[3]"}, WatchItem::kUnknown, 0},
        {"s.in[1]", {"WatchPointer s.in[1]"}, WatchItem::kUnknown, 0},  // members first
        {"flag", {"Display flag"}, WatchItem::kPlain, 3},  // bit 3
        {"nothing", {}, WatchItem::kUnknown, 0},
        {"buf[", {}, WatchItem::kUnknown, 0},
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        EXPECT_EQ(m_queue.Take(), row.queued) << row.expression;
        const int at = RowOf(row.expression);
        ASSERT_GT(at, 0) << row.expression;
        EXPECT_EQ(m_model.Items()[at - 1].kind, row.kind) << row.expression;
        EXPECT_EQ(m_model.Items()[at - 1].address, row.address) << row.expression;
    }
    EXPECT_EQ(m_queue.m_dispatches, 0);
    EXPECT_EQ(WatchList().size(), static_cast<qsizetype>(std::size(rows)));
}

TEST_F(WatchModelTest, LocalOutsideItsFunctionIsUnknown)
{
    m_pc = kInMain;
    m_model.AddWatch("k", 0);
    EXPECT_EQ(m_queue.Take(), QStringList{});
    EXPECT_EQ(m_model.Items()[0].kind, WatchItem::kUnknown);
    m_pc = kInTwice;  // the other function's k
    m_model.AddWatch("k", 0);
    EXPECT_EQ(m_queue.Take(), QStringList{"Display k"});
    EXPECT_EQ(m_model.Items()[0].address, 0x44);
}

TEST_F(WatchModelTest, UserAddEndsTheRefreshAndStartsTheSequencer)
{
    for (const char* expression : {"count", "s.a", "nothing"}) {
        m_model.AddWatch(expression, 1);
        const QStringList queued = m_queue.Take();
        ASSERT_FALSE(queued.isEmpty()) << expression;
        EXPECT_EQ(queued.back(), "ProcessingEnding") << expression;
    }
    EXPECT_EQ(m_queue.m_dispatches, 3);
}

TEST_F(WatchModelTest, ExpressionAlreadyListedIsReadAgainWithoutASecondRow)
{
    m_model.AddWatch("count", 0);
    m_model.AddWatch("count", 1);
    EXPECT_EQ(m_model.Items().size(), 1u);
    EXPECT_EQ(WatchList(), QStringList{"count"});
    EXPECT_EQ(m_queue.Take(), (QStringList{"Display count", "Display count", "ProcessingEnding"}));
    m_model.FinishRefresh();
    EXPECT_EQ(m_model.Cell(1, 0), "count");
    EXPECT_EQ(m_model.Cell(2, 0), "");
}

TEST_F(WatchModelTest, MemberAndElementEvaluations)
{
    const struct {
        const char* expression;
        Kind kind;
        QStringList reads;
        const char* hex;  // "??": the evaluation failed
        const char* decimal;
    } rows[] = {
        {"s.a", Kind::Pointer, {"mI,0008,0002"}, "0x1234 (00110100b)", "4660"},
        {"s.b", Kind::Pointer, {"mI,000A,0001"}, "0xfe (11111110b)", "254"},
        {"s.in.d", Kind::Pointer, {"mI,000C,0002"}, "0xbeef (11101111b)", "-16657"},  // signed
        {"s.in", Kind::Pointer, {}, "0xb[] data", "struct"},  // a structure: its address
        {"s.l", Kind::Pointer, {"mI,0011,0004"}, "0x12345678 (01111000b)", "305419896"},
        // A generic pointer shows its target without the area byte, and the area.
        {"s.next", Kind::Pointer, {"mI,000E,0003"}, "0x00a0 (idata)", "pointer"},
        {"s.f", Kind::Pointer, {"mI,0015,0003"}, "0x0000 (xdata)", "pointer"},
        {"p->a", Kind::Pointer, {"mI,001A,0003", "mI,0008,0002"}, "0x1234 (00110100b)", "4660"},
        {"p->in.c", Kind::Pointer, {"mI,001A,0003", "mI,000B,0001"}, "0x7f (01111111b)", "127"},
        {"p->next->b",
         Kind::Pointer,
         {"mI,001A,0003", "mI,000E,0003", "mI,00A2,0001"},
         "0x33 (00110011b)",
         "51 '3'"},  // a char shows its character
        {"s->a", Kind::Pointer, {}, "??", "??"},     // a structure is not a pointer
        {"p.a", Kind::Pointer, {}, "??", "??"},      // nor the other way round
        {"count.a", Kind::Pointer, {}, "??", "??"},  // not a structure at all
        {"s.zz", Kind::Pointer, {}, "??", "??"},     // no such member
        {"s.a.b", Kind::Pointer, {}, "??", "??"},    // an int has no members
        {"s.", Kind::Pointer, {}, "??", "??"},       // ends on an operator
        {"buf[0x10]", Kind::Array, {"mI,0030,0001"}, "0x30 (00110000b)", "48 '0'"},
        {"buf[0X10]", Kind::Array, {"mI,0030,0001"}, "0x30 (00110000b)", "48 '0'"},
        {"buf[10]", Kind::Array, {"mI,002A,0001"}, "0x1e (00011110b)", "30"},
        {"buf[32]", Kind::Array, {}, "??", "??"},  // past its end
        // An xdata array's elements are read from xdata.
        {"words[3]", Kind::Array, {"mX,0106,0002"}, "0x1122 (00100010b)", "4386"},
        {"pairs[1]", Kind::Array, {}, "0x53[] data", "struct"},  // an element that is a structure
        {"pairs[1].d", Kind::Pointer, {"mI,0054,0002"}, "0x0 (00000000b)", "0"},
        {"count[1]", Kind::Array, {}, "??", "??"},  // not an array
        {"buf[]", Kind::Array, {}, "??", "??"},     // no index
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        const QString command = row.kind == Kind::Pointer ? "WatchPointer " : "WatchArray ";
        EXPECT_EQ(m_queue.Take(), QStringList{command + row.expression}) << row.expression;
        EXPECT_EQ(Evaluate(row.kind, row.expression), row.reads) << row.expression;
        m_model.FinishRefresh();
        EXPECT_EQ(RowTexts(RowOf(row.expression)),
                  (QStringList{row.expression, row.hex, row.decimal}))
            << row.expression;
    }
}

TEST_F(WatchModelTest, PointerMemberTakesOneReadPerPass)
{
    m_model.AddWatch("p->a", 0);
    m_queue.Take();
    // The pointer first; nothing else until its reply.
    EXPECT_EQ(m_model.StartEvaluation(Kind::Pointer, "p->a"), Pass::Waiting);
    EXPECT_EQ(m_sink.Take(), QList<QByteArray>{ReadFrame("mI,001A,0003")});
    // On the reply the pass gets past the pointer and asks for a continuation, sending nothing.
    m_model.ResumeWithReply(Kind::Pointer, Reply("080040"));
    EXPECT_EQ(m_queue.Take(), QStringList{"WatchPointerContinue"});
    EXPECT_TRUE(m_sink.Take().isEmpty());
    // The continuation sends the member's read (through the pointer's value, 0x400008).
    EXPECT_EQ(m_model.ContinueEvaluation(Kind::Pointer), Pass::Waiting);
    EXPECT_EQ(m_sink.Take(), QList<QByteArray>{ReadFrame("mI,0008,0002")});
    // A continuation while that read is outstanding waits for it without sending it again.
    EXPECT_EQ(m_model.ContinueEvaluation(Kind::Pointer), Pass::Waiting);
    EXPECT_TRUE(m_sink.Take().isEmpty());
    m_model.ResumeWithReply(Kind::Pointer, Reply("3412"));
    EXPECT_TRUE(m_queue.Take().isEmpty());
    const WatchItem done = m_model.Items()[0];
    EXPECT_EQ(done.kind, WatchItem::kComputed);
    EXPECT_EQ(done.rawValue, "3412");  // the bytes as read, lowest address first
    EXPECT_EQ(done.subKind, 0);

    // A reply with no read outstanding changes nothing.
    m_model.ResumeWithReply(Kind::Pointer, Reply("FFFF"));
    EXPECT_EQ(m_model.Items()[0], done);
    EXPECT_TRUE(m_queue.Take().isEmpty());
    // The next evaluation starts with an empty cache: the pointer is read again.
    EXPECT_EQ(m_model.StartEvaluation(Kind::Pointer, "p->a"), Pass::Waiting);
    EXPECT_EQ(m_sink.Take(), QList<QByteArray>{ReadFrame("mI,001A,0003")});
}

TEST_F(WatchModelTest, FailedEvaluationKeepsTheLastValue)
{
    m_model.AddWatch("s.a", 0);
    m_queue.Take();
    EXPECT_EQ(Evaluate(Kind::Pointer, "s.a"), QStringList{"mI,0008,0002"});
    // Without the debug records the evaluation fails and leaves the item alone.
    m_cdb.CdbParse("", {});
    EXPECT_EQ(m_model.StartEvaluation(Kind::Pointer, "s.a"), Pass::Failed);
    m_model.FinishRefresh();
    EXPECT_EQ(m_model.Cell(1, 1), "0x1234 (00110100b)");
}

TEST_F(WatchModelTest, RefreshShowsEachKind)
{
    const struct {
        const char* expression;
        const char* payload;  // the "Display" reply's, nullptr for none
        const char* hex;
        const char* decimal;
    } rows[] = {
        {"count", "3412", "0x1234 (00110100b)", "4660"},  // two bytes swapped
        {"deep", "FE", "0xfe (11111110b)", "254"},
        {"big", "78563412", "0x12345678 (01111000b)", "305419896"},
        {"k", "2AFF", "0xff2a (00101010b)", "-214"},       // the local's S:L: a signed int
        {"p", "080040", "0x0008 (idata)", "pointer"},      // the area byte is not the address
        {"wide", "0102030405060708", "??", "??"},          // eight bytes: no value
        {"flag", "08", "0x1 (00000001b)", "1"},            // bit 3 of its byte
        {"s", nullptr, "0x8[] data", "struct"},
        {"buf", nullptr, "0x20[] data", "array"},
        {"nothing", nullptr, "??", "??"},
    };
    for (const auto& row : rows) {
        m_model.AddWatch(row.expression, 0);
        if (row.payload != nullptr) {
            m_model.StoreValue(row.expression, row.payload);
        }
    }
    m_model.StoreValue("not watched", "1234");
    m_model.FinishRefresh();
    for (const auto& row : rows) {
        EXPECT_EQ(RowTexts(RowOf(row.expression)),
                  (QStringList{row.expression, row.hex, row.decimal}));
    }
    EXPECT_EQ(RowTexts(0), (QStringList{"Name", "Value(Hex && Binary)", "Value(Dec)"}));
    EXPECT_EQ(m_model.RowCount(), 256);
}

TEST_F(WatchModelTest, ValueOrderFollowsTheStyle)
{
    CTableSymbols symbols;
    symbols.m_symbols["count"] = {2, 1, 0x30, SymbolInfo::kPlainTyped};
    symbols.m_symbols["table"] = {8, 1, 0x40, SymbolInfo::kArray};
    symbols.m_symbols["ptr"] = {3, 1, 0x50, SymbolInfo::kPointer};
    m_lookup.SetSource(kStyleKeil, &symbols);
    m_lookup.SetSource(kStyleClassic, &symbols);
    const struct {
        int style;
        const char* expression;
        QStringList queued;
        const char* hex;
        const char* decimal;
    } rows[] = {
        {kStyleKeil, "count", {"Display count"}, "0x3412 (00010010b)", "13330"},
        {kStyleKeil, "table", {}, "0x40[]", "array"},
        {kStyleKeil, "ptr", {"Display ptr"}, "0x3412 (00010010b)", "pointer"},
        {kStyleKeil, "s.a", {"WatchPointer s.a"}, "??", "??"},
        {kStyleClassic, "count", {"Display count"}, "0x1234 (00110100b)", "4660"},
        {kStyleClassic, "s.a", {}, "??", "??"},  // the stabs lookup has plain values only
    };
    for (const auto& row : rows) {
        m_model.Clear();
        m_lookup.SetCompilerStyle(row.style);
        m_model.AddWatch(row.expression, 0);
        EXPECT_EQ(m_queue.Take(), row.queued) << row.style << row.expression;
        m_model.StoreValue(row.expression, "3412");
        m_model.FinishRefresh();
        EXPECT_EQ(RowTexts(1), (QStringList{row.expression, row.hex, row.decimal}))
            << row.style << row.expression;
    }
    // Without a reader's type queries neither style evaluates members.
    EXPECT_EQ(m_model.StartEvaluation(Kind::Pointer, "s.a"), Pass::Failed);
    m_lookup.SetCompilerStyle(kStyleKeil);
    EXPECT_EQ(m_model.StartEvaluation(Kind::Array, "table[1]"), Pass::Failed);
    EXPECT_TRUE(m_sink.Take().isEmpty());
}

TEST_F(WatchModelTest, ValueOfWatchReadsTheHexColumn)
{
    for (const char* expression : {"count", "s", "nothing"}) {
        m_model.AddWatch(expression, 0);
    }
    EXPECT_EQ(m_model.ValueOfWatch("count"), -1);  // nothing read yet
    m_model.StoreValue("count", "3412");
    m_model.FinishRefresh();
    EXPECT_EQ(m_model.ValueOfWatch("count"), 0x1234);
    EXPECT_EQ(m_model.ValueOfWatch("s"), 0x08);
    EXPECT_EQ(m_model.ValueOfWatch("nothing"), -1);  // "??" is no value
    EXPECT_EQ(m_model.ValueOfWatch("absent"), -1);
}

TEST_F(WatchModelTest, RemoveMovesTheRowsBelowUp)
{
    for (const char* expression : {"count", "deep", "big"}) {
        m_model.AddWatch(expression, 0);
    }
    m_model.FinishRefresh();
    m_model.RemoveWatch(1);
    EXPECT_EQ(WatchList(), (QStringList{"big", "deep"}));  // the list's last entry fills the gap
    EXPECT_EQ(m_model.Cell(1, 0), "deep");
    EXPECT_EQ(m_model.Cell(2, 0), "big");
    EXPECT_EQ(RowTexts(3), (QStringList{"", "", ""}));
    EXPECT_FALSE(m_model.IsEditable(3, 1));
    EXPECT_TRUE(m_model.IsEditable(2, 1));
    m_model.RemoveWatch(0);  // the header
    m_model.RemoveWatch(3);  // no item there
    EXPECT_EQ(m_model.Items().size(), 2u);
    EXPECT_EQ(RowTexts(0), (QStringList{"Name", "Value(Hex && Binary)", "Value(Dec)"}));
}

TEST_F(WatchModelTest, ClearEmptiesTheWindowButNotTheWatchList)
{
    for (const char* expression : {"count", "s"}) {
        m_model.AddWatch(expression, 0);
    }
    m_model.FinishRefresh();
    m_model.Clear();
    EXPECT_TRUE(m_model.Items().empty());
    EXPECT_EQ(RowTexts(1), (QStringList{"", "", ""}));
    EXPECT_FALSE(m_model.IsEditable(1, 1));
    EXPECT_EQ(m_model.Cell(0, 0), "Name");
    EXPECT_EQ(WatchList(), (QStringList{"count", "s"}));
}

TEST_F(WatchModelTest, StopRebuildsTheItemsFromTheWatchList)
{
    ASSERT_TRUE(m_project.AddWatchExpression("s.a"));
    ASSERT_TRUE(m_project.AddWatchExpression("count"));
    m_model.AddProjectWatches();
    EXPECT_EQ(m_queue.Take(), (QStringList{"WatchPointer s.a", "Display count"}));
    EXPECT_EQ(m_queue.m_dispatches, 0);
    ASSERT_EQ(m_model.Items().size(), 2u);
    EXPECT_EQ(m_model.Items()[0].expression, "s.a");
    // The next stop reads them again into the same rows.
    m_model.AddProjectWatches();
    EXPECT_EQ(m_model.Items().size(), 2u);
    EXPECT_EQ(WatchList(), (QStringList{"s.a", "count"}));
}

TEST_F(WatchModelTest, NameEdits)
{
    m_sessionActive = false;
    EXPECT_FALSE(m_model.EditName(1, "count"));  // no session
    m_sessionActive = true;
    EXPECT_FALSE(m_model.EditName(1, ""));
    EXPECT_FALSE(m_model.EditName(0, "count"));  // the header
    EXPECT_TRUE(m_queue.Take().isEmpty());

    // Typed into the first empty row.
    EXPECT_TRUE(m_model.EditName(1, "count"));
    EXPECT_EQ(m_queue.Take(), (QStringList{"Display count", "ProcessingEnding"}));
    EXPECT_EQ(m_queue.m_dispatches, 1);
    EXPECT_EQ(m_model.Cell(1, 0), "count");

    // Typed far below the list: the watch goes to the end of the list, the typed cell is emptied.
    EXPECT_TRUE(m_model.EditName(5, "deep"));
    EXPECT_EQ(m_model.Cell(5, 0), "");
    m_model.FinishRefresh();
    EXPECT_EQ(m_model.Cell(2, 0), "deep");

    // A name another row has: the typed cell is emptied and nothing is added.
    EXPECT_TRUE(m_model.EditName(3, "count"));
    EXPECT_EQ(m_model.Cell(3, 0), "");
    EXPECT_EQ(m_model.Items().size(), 2u);
    m_queue.Take();

    // A name changed: the old watch goes, the new one is appended.
    EXPECT_TRUE(m_model.EditName(1, "big"));
    EXPECT_EQ(WatchList(), (QStringList{"deep", "big"}));
    EXPECT_EQ(m_queue.Take(), (QStringList{"Display big", "ProcessingEnding"}));
    m_model.FinishRefresh();
    EXPECT_EQ(m_model.Cell(1, 0), "deep");
    EXPECT_EQ(m_model.Cell(2, 0), "big");
    EXPECT_FALSE(m_model.EditName(2, "big"));  // unchanged

    // Without a workspace nothing is edited.
    m_record.m_name.clear();
    EXPECT_FALSE(m_model.EditName(3, "count"));
}

TEST_F(WatchModelTest, ValueEditsWriteTheTypedBytesWhereTheValueWasReadAndReadItBack)
{
    for (const char* expression : {"count", "s.a", "words[3]", "flag"}) {
        m_model.AddWatch(expression, 0);
    }
    m_queue.Take();
    EXPECT_FALSE(m_model.EditValue(1, 1, "5"));  // not shown yet: read-only
    Evaluate(Kind::Pointer, "s.a");
    Evaluate(Kind::Array, "words[3]");
    m_model.StoreValue("flag", "F7");  // bit 3 clear, the others set
    m_model.FinishRefresh();

    const struct {
        int row;
        int column;
        const char* text;
        const char* write;  // nullptr: refused
    } rows[] = {
        {1, 1, "1f", "WriteBytes,I,0040,1F00"},     // the hex column reads hexadecimal
        {1, 2, "-2", "WriteBytes,I,0040,FEFF"},     // the decimal column decimal, signed
        {1, 2, "0x8000", "WriteBytes,I,0040,0080"},  // a pattern in hexadecimal
        {1, 2, "40000", nullptr},                   // past a signed int
        {1, 2, "ff", nullptr},                      // no decimal number
        {1, 1, "10000", nullptr},                   // more than two bytes
        {2, 2, "300", "WriteBytes,I,0008,2C01"},    // a member, at its own address
        {3, 2, "-1", "WriteBytes,X,0106,FFFF"},     // an xdata element, to xdata
        {4, 2, "1", "WriteBytes,I,0020,FF"},        // a bit, within its byte
        {4, 2, "2", nullptr},
    };
    for (const auto& row : rows) {
        const bool written = m_model.EditValue(row.row, row.column, row.text);
        const QStringList queued = m_queue.Take();
        if (row.write == nullptr) {
            EXPECT_FALSE(written) << row.text;
            EXPECT_TRUE(queued.isEmpty()) << row.text;
            EXPECT_FALSE(m_model.LastEditError().isEmpty()) << row.text;
        } else {
            EXPECT_TRUE(written) << row.text << m_model.LastEditError().toStdString();
            EXPECT_EQ(queued.value(0), row.write) << row.text;
            EXPECT_EQ(queued.value(queued.size() - 1), "ProcessingEnding") << row.text;
        }
    }
    EXPECT_FALSE(m_model.EditValue(1, 0, "1"));  // the name column
    EXPECT_FALSE(m_model.EditValue(5, 1, "1"));  // no name
    m_sessionActive = false;
    EXPECT_FALSE(m_model.EditValue(1, 1, "1"));
    EXPECT_TRUE(m_queue.Take().isEmpty());
}

}  // namespace
