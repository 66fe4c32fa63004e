#include "debug/PllSearch.h"

#include "host/NumberText.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

// Index: divider value. Indexes 0 and 1 both hold 16; a lookup takes the first.
constexpr std::array<int, 8> kDividers{16, 16, 18, 17, 31, 14, 32, 15};

// Index: post-divider value. 2 and 3 appear twice; a lookup takes the first.
constexpr std::array<int, 32> kPostDividers{2,  3,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                            11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26,
                                            28, 30, 32, 36, 40, 44, 48, 52, 56, 60};

template <std::size_t Size> int IndexOf(const std::array<int, Size>& table, int value)
{
    for (std::size_t i = 0; i < Size; ++i) {
        if (table[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// N / M must stay below 17/14.
constexpr double kRatioLimit = 1.2142857142857142;

// The post-divider passes, in search order. Only the middle pass of the first divider pairs
// compares in single precision.
struct PostDividerPass {
    int first;
    int last;
    int step;
};
constexpr std::array<PostDividerPass, 3> kPasses{{{60, 36, 4}, {32, 18, 2}, {16, 2, 1}}};
constexpr std::size_t kSinglePrecisionPass = 1;

struct DividerPairs {
    int high;
    int low;
    bool singlePrecisionPass;
};
constexpr std::array<DividerPairs, 2> kPairSets{{{18, 14, true}, {32, 31, false}}};

struct Range {
    int code;
    int multiplier;
};

std::optional<Range> RangeOf(double clockMHz)
{
    if (clockMHz >= 1 && clockMHz < 5) {
        return Range{4, 16};
    }
    if (clockMHz >= 5 && clockMHz < 10) {
        return Range{2, 4};
    }
    if (clockMHz >= 10 && clockMHz <= 30) {
        return Range{1, 2};
    }
    return std::nullopt;
}

void Write(std::FILE* sink, const QByteArray& text)
{
    if (sink != nullptr) {
        std::fputs(text.constData(), sink);
        std::fflush(sink);
    }
}

QByteArray ValueLine(const char* name, int value, int field)
{
    return QByteArray(name) + " = " + QByteArray::number(value) + "(0x" +
           QByteArray::number(field, 16) + ")\n";
}

void WriteParameters(std::FILE* sink, const PllParameters& p)
{
    Write(sink, ValueLine("qp", p.qp, p.qp) + ValueLine("qpm1", p.qpm1, p.qpm1) +
                    ValueLine("divsel", p.D, p.D - 17) +
                    ValueLine("postdivsel", p.P, IndexOf(kPostDividers, p.P)) +
                    ValueLine("ndivsel", p.N, IndexOf(kDividers, p.N)) +
                    ValueLine("mdivsel", p.M, IndexOf(kDividers, p.M)));
}

// "%f" in the "C" locale, whatever the process's locale says about the decimal point.
QByteArray FixedSix(double value)
{
    std::array<char, 400> text{};
    const auto r =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return QByteArray(text.data(), r.ptr - text.data());
}

// One (D, N, M) combination over every post divider and fraction; the first exact match.
std::optional<PllParameters> SearchPair(int D, int N, int M, bool singlePrecisionPass, float target)
{
    const double r = static_cast<float>(static_cast<double>(N) / M);
    for (std::size_t pass = 0; pass < kPasses.size(); ++pass) {
        const bool single = singlePrecisionPass && pass == kSinglePrecisionPass;
        const PostDividerPass& range = kPasses[pass];
        for (int P = range.first; P >= range.last; P -= range.step) {
            for (int qp = 31; qp >= 0; --qp) {
                for (int qpm1 = 31; qpm1 >= 0; --qpm1) {
                    const int sum = qp + qpm1;
                    if (sum == 0 || sum > 31) {
                        continue;
                    }
                    const double f = (((D - static_cast<double>(qpm1) / sum) * r) * 27) / P;
                    const bool match =
                        single ? static_cast<float>(f) == target : f == static_cast<double>(target);
                    if (match) {
                        return PllParameters{0, D, N, M, P, qp, qpm1};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<PllParameters> Search(float target)
{
    for (int D = 27; D >= 20; --D) {
        for (const DividerPairs& set : kPairSets) {
            for (int N = set.high; N >= set.low; --N) {
                for (int M = set.high; M >= set.low; --M) {
                    if (static_cast<double>(N) / M >= kRatioLimit) {
                        continue;
                    }
                    if (auto found = SearchPair(D, N, M, set.singlePrecisionPass, target)) {
                        return found;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseHexDigits(QStringView text)
{
    std::uint64_t value = 0;
    for (QChar c : text) {
        const int digit = NumberText::HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace

int PllMultiplier(int rangeCode)
{
    switch (rangeCode) {
    case 4:
        return 16;
    case 2:
        return 4;
    case 1:
        return 2;
    default:
        return 0;
    }
}

QString EncodePllWord(const PllParameters& p)
{
    const int postIndex = IndexOf(kPostDividers, p.P);
    const int nIndex = IndexOf(kDividers, p.N);
    const int mIndex = IndexOf(kDividers, p.M);
    const bool fits = PllMultiplier(p.rangeCode) != 0 && postIndex >= 0 && nIndex >= 0 &&
                      mIndex >= 0 && p.D >= 17 && p.D <= 32 && p.qp >= 0 && p.qp <= 31 &&
                      p.qpm1 >= 0 && p.qpm1 <= 31;
    if (!fits) {
        return QString();
    }
    const std::uint32_t field =
        static_cast<std::uint32_t>(p.qp) << 23 | static_cast<std::uint32_t>(p.qpm1) << 18 |
        static_cast<std::uint32_t>(p.D - 17) << 14 | static_cast<std::uint32_t>(postIndex) << 6 |
        static_cast<std::uint32_t>(nIndex) << 3 | static_cast<std::uint32_t>(mIndex);
    return QString::asprintf("%02X%08X", p.rangeCode, field);
}

std::optional<PllParameters> DecodePllWord(QStringView word)
{
    if (word.size() != 10) {
        return std::nullopt;
    }
    const auto code = ParseHexDigits(word.first(2));
    const auto field = ParseHexDigits(word.sliced(2));
    if (!code || !field || PllMultiplier(static_cast<int>(*code)) == 0 || (*field >> 28) != 0) {
        return std::nullopt;
    }
    const auto bits = [&](int shift, int width) {
        return static_cast<int>((*field >> shift) & ((1u << width) - 1));
    };
    const int postIndex = bits(6, 8);
    PllParameters p;
    p.rangeCode = static_cast<int>(*code);
    p.M = kDividers[static_cast<std::size_t>(bits(0, 3))];
    p.N = kDividers[static_cast<std::size_t>(bits(3, 3))];
    p.D = bits(14, 4) + 17;
    p.qpm1 = bits(18, 5);
    p.qp = bits(23, 5);
    if (postIndex >= static_cast<int>(kPostDividers.size()) || p.qp + p.qpm1 == 0) {
        return std::nullopt;
    }
    p.P = kPostDividers[static_cast<std::size_t>(postIndex)];
    return p;
}

double PllOutputMHz(const PllParameters& p)
{
    // (D - qpm1 / s) x N x 27 / (M x P) = (D x s - qpm1) x N x 27 / (s x M x P): both integers
    // stay far below 2^53, so the one division is the only rounding.
    const std::int64_t s = p.qp + p.qpm1;
    const std::int64_t numerator = (p.D * s - p.qpm1) * p.N * 27;
    const std::int64_t denominator = s * p.M * p.P;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

double PllClockMHz(const PllParameters& p)
{
    const int multiplier = PllMultiplier(p.rangeCode);
    return multiplier == 0 ? 0.0 : PllOutputMHz(p) / multiplier;
}

// The search: D from 27 down to 20; for each D the divider pairs N, M from 18 down to 14 (N
// outer), then from 32 down to 31, skipping N / M >= 17/14; for each pair the post dividers
// 60..36 step 4, 32..18 step 2, 16..2 step 1; then qp and qpm1 from 31 down to 0 with
// 1 <= qp + qpm1 <= 31. f = (((D - qpm1 / (qp + qpm1)) x r) x 27) / P in double, with r = N / M
// rounded to single precision. For the first pairs' post dividers 32..18, f is rounded to single
// precision and compared with the single-precision target; everywhere else f is compared with
// the target widened to double. The tables of the emulator's software were made that way, so
// fractional clocks as a rule only match in that one pass.
bool FindPllWord(double clockMHz, QString* word, std::FILE* diagnostics)
{
    const std::optional<Range> range = RangeOf(clockMHz);
    if (!range) {
        return false;
    }
    const float target = static_cast<float>(clockMHz * range->multiplier);
    std::optional<PllParameters> found = Search(target);
    if (!found) {
        Write(diagnostics, "-E- can'f find parameters for " + FixedSix(target) + "MHz\n");
        return false;
    }
    found->rangeCode = range->code;
    WriteParameters(diagnostics, *found);
    if (word != nullptr) {
        *word = EncodePllWord(*found);
    }
    return true;
}

double ClockTextToMHz(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    const auto isDigit = [&](qsizetype at) {
        return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
    };
    const qsizetype integerStart = i;
    while (isDigit(i)) {
        ++i;
    }
    bool digits = i > integerStart;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        const qsizetype fractionStart = i;
        while (isDigit(i)) {
            ++i;
        }
        digits = digits || i > fractionStart;
    }
    if (!digits) {
        return 0.0;
    }
    // Only signs, digits and a point: from_chars reads them exactly as strtod would.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    const char* first = number.constData() + (number.startsWith('+') ? 1 : 0);
    double value = 0.0;
    const auto r = std::from_chars(first, number.constData() + number.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large when a digit before the point is not 0, else too small.
        const qsizetype point = number.indexOf('.');
        const QByteArray integer = point < 0 ? number : number.left(point);
        if (std::none_of(integer.begin(), integer.end(),
                         [](char c) { return c >= '1' && c <= '9'; })) {
            return 0.0;
        }
        return number.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
    }
    return value;
}
