// Input: the bytes of a frequen.txt. The reader must agree with a plain splitter, find the last
// of equal clocks, read a file of at most 599 bytes as it parses the same bytes and refuse a
// longer one without touching it; every clock text reads as strtod reads it in the "C" locale;
// every word that decodes encodes back to the same parameters.
#include "debug/FrequencyTable.h"
#include "debug/PllSearch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const QRegularExpression
    kPlainDecimal(QStringLiteral("^[ \\t\\n\\v\\f\\r]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))"));

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Tokens of the text up to its first NUL, split at blanks, returns and line feeds.
QList<QByteArray> PlainTokens(const QByteArray& bytes)
{
    QList<QByteArray> tokens;
    QByteArray token;
    for (char c : bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'))) {
        if (c == ' ' || c == '\r' || c == '\n') {
            if (!token.isEmpty()) {
                tokens << token;
            }
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.isEmpty()) {
        tokens << token;
    }
    return tokens;
}

void CheckTable(const CFrequencyTable& table, const QByteArray& bytes)
{
    const QList<QByteArray> tokens = PlainTokens(bytes);
    const qsizetype last = tokens.indexOf("last");
    const qsizetype clockCount = last < 0 ? tokens.size() : last;
    Check(table.Frequencies().size() == clockCount);
    Check(table.Words().size() == (last < 0 ? 0 : tokens.size() - last - 1));
    for (qsizetype i = 0; i < clockCount; ++i) {
        Check(table.Frequencies()[i] == QString::fromUtf8(tokens[i]));
    }
    // Each lookup scans the list: a bounded number of them keeps long inputs fast.
    const qsizetype probes = std::min<qsizetype>(table.Frequencies().size(), 64);
    for (qsizetype i = 0; i < probes; ++i) {
        const QString& clock = table.Frequencies()[i];
        const int position = table.PositionOf(clock);
        Check(position > i && table.Frequencies()[position - 1] == clock);
        Check(table.Frequencies().lastIndexOf(clock) == position - 1);
        const auto word = table.WordAt(position);
        Check(word.has_value() == (position <= table.Words().size()));

        // Plain decimals only: strtod of the leading sign, digits and point is the reference.
        const QRegularExpressionMatch plain = kPlainDecimal.match(clock);
        const std::string text = plain.hasMatch() ? plain.captured(1).toStdString() : "0";
        Check(ClockTextToMHz(clock) == std::strtod(text.c_str(), nullptr));
    }
    for (const QString& word : table.Words()) {
        if (const auto p = DecodePllWord(word)) {
            Check(PllOutputMHz(*p) > 0);
            const QString again = EncodePllWord(*p);
            const auto q = again.isEmpty() ? std::nullopt : DecodePllWord(again);
            Check(q && q->D == p->D && q->N == p->N && q->M == p->M && q->P == p->P &&
                  q->qp == p->qp && q->qpm1 == p->qpm1 && q->rangeCode == p->rangeCode);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input is written to a file and loaded: on a memory file system when there is one.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/frequen-XXXXXX")
                                                       : QDir::tempPath() + "/frequen-XXXXXX");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CFrequencyTable parsed = CFrequencyTable::Parse(bytes);
    CheckTable(parsed, bytes);

    const QString path = dir.path() + "/frequen.txt";
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
    file.close();
    QString error;
    const auto loaded = CFrequencyTable::Load(dir.path(), &error);
    Check(loaded.has_value() == (bytes.size() <= CFrequencyTable::kMaxLength));
    Check(loaded.has_value() || !error.isEmpty());
    if (loaded) {
        Check(loaded->Frequencies() == parsed.Frequencies() && loaded->Words() == parsed.Words());
    }
    QFile reread(path);
    Check(reread.open(QIODevice::ReadOnly) && reread.readAll() == bytes);
    return 0;
}
