// The adapter's frame reader on hostile input: any split of the bytes, unreadable headers that
// are skipped without losing the frames after them, and bounds on the header and the body.
#include "dap/DapFraming.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

using DapFraming::CReader;
using DapFraming::Encode;

// Everything the reader makes of the bytes: each body, or "!" and the error.
QList<QByteArray> ReadAll(CReader& reader)
{
    QList<QByteArray> out;
    while (auto frame = reader.Next()) {
        out << (frame->error.isEmpty() ? frame->body : "!" + frame->error);
    }
    return out;
}

TEST(DapFramingTest, FramesSplitAnywhereComeOutWhole)
{
    const QByteArray stream = Encode(R"({"seq":1})") + Encode("") + Encode(R"({"seq":"ü"})");
    for (int step = 1; step <= stream.size(); ++step) {
        CReader reader;
        QList<QByteArray> out;
        for (int at = 0; at < stream.size(); at += step) {
            reader.Append(stream.mid(at, step));
            out += ReadAll(reader);
        }
        EXPECT_EQ((QList<QByteArray>{R"({"seq":1})", "", R"({"seq":"ü"})"}), out)
            << "in pieces of " << step;
    }
}

struct BadHeaderCase {
    const char* name;
    QByteArray bytes;
    QList<QByteArray> expected;
    friend void PrintTo(const BadHeaderCase& c, std::ostream* os) { *os << c.name; }
};

class DapBadHeaderTest : public testing::TestWithParam<BadHeaderCase> {};

TEST_P(DapBadHeaderTest, IsReportedAndTheNextFrameStillArrives)
{
    CReader reader;
    reader.Append(GetParam().bytes + Encode("{}"));
    EXPECT_EQ(GetParam().expected + QList<QByteArray>{"{}"}, ReadAll(reader));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DapBadHeaderTest,
    testing::Values(
        BadHeaderCase{
            "NoLength", "Content-Type: json\r\n\r\n", {"!no Content-Length in the header"}},
        BadHeaderCase{"NotANumber", "Content-Length: ten\r\n\r\n", {"!bad Content-Length"}},
        BadHeaderCase{"Negative", "Content-Length: -4\r\n\r\n", {"!bad Content-Length"}},
        BadHeaderCase{
            "OtherFieldsAndLowerCase", "content-type: x\r\ncontent-length: 2\r\n\r\n[]", {"[]"}},
        BadHeaderCase{"BodyOverTheBound",
                      "Content-Length: 16777217\r\n\r\n" + QByteArray(16777217, 'x'),
                      {"!body longer than 16 MiB"}}),
    [](const testing::TestParamInfo<BadHeaderCase>& info) { return std::string(info.param.name); });

TEST(DapFramingTest, AHeaderThatNeverEndsIsDroppedAtItsBound)
{
    CReader reader;
    reader.Append(QByteArray(5000, 'x'));
    const QList<QByteArray> out = ReadAll(reader);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ("!header longer than 1024 bytes", out.front());
    // The garbage's tail may run into the next header; the frame itself is not lost.
    reader.Append(Encode("{}"));
    EXPECT_EQ(QList<QByteArray>{"{}"}, ReadAll(reader));
}

}  // namespace
