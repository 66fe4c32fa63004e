#include "debug/FrequencyTable.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr const char* kLast = "last";

// Clock and word pairs of the table a missing file starts with. The words are the nearest
// settings the emulator's PLL has; some give an output slightly off the exact multiple.
constexpr const char* kDefaultClocks[][2] = {
    {"1.8432", "0406350487"},   {"2.048", "04063503C2"},    {"2.4576", "04063503C7"},
    {"3.072", "04093243C7"},    {"3.2768", "0406364387"},   {"3.579545", "04073683D7"},
    {"3.582056", "04083A83D7"}, {"3.6864", "0406350287"},   {"4.096", "0406350247"},
    {"4.194304", "0404D5C287"}, {"4.433619", "0409AE0287"}, {"4.9152", "0406364285"},
    {"6.144", "02093245C7"},    {"7.3728", "0206350487"},   {"9.8304", "02063503C7"},
    {"11.0592", "0100E1C5C7"},  {"12.288", "01093245C7"},   {"13.28125", "0100DE85DF"},
    {"14.31818", "01073685D7"}, {"14.7456", "0106350487"},  {"16.384", "01063503C2"},
    {"16.9344", "010B0E84AF"},  {"18.432", "0109324487"},   {"19.6608", "01063503C7"},
    {"22.1184", "0100E1C3C7"},  {"24.576", "01093243C7"},
};

bool IsSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

// Writes the default table into a new file; an existing file is left alone (false, with
// *exists set). A write that fails part-way removes the file it started, so a later start
// creates it whole instead of using a cut table.
bool CreateDefault(const QString& path, bool* exists, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *exists = QFileInfo::exists(path);
        *reason = file.errorString();
        return false;
    }
    const QByteArray text = CFrequencyTable::DefaultText();
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        file.remove();
        return false;
    }
    return true;
}

}  // namespace

QByteArray CFrequencyTable::DefaultText()
{
    QByteArray clocks;
    QByteArray words;
    for (const auto& entry : kDefaultClocks) {
        clocks += QByteArray(entry[0]) + '\n';
        words += QByteArray(entry[1]) + '\n';
    }
    return clocks + kLast + '\n' + words;
}

CFrequencyTable CFrequencyTable::Parse(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) {
        text = text.first(nul);
    }
    CFrequencyTable table;
    bool afterLast = false;
    qsizetype i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && !IsSeparator(text[i])) {
            ++i;
        }
        const QByteArrayView token = text.sliced(start, i - start);
        if (!afterLast && token == kLast) {
            afterLast = true;
        } else {
            (afterLast ? table.m_words : table.m_frequencies).append(QString::fromUtf8(token));
        }
    }
    return table;
}

std::optional<CFrequencyTable> CFrequencyTable::Load(const QString& directory, QString* error)
{
    const QString path = Host::WithTrailingSeparator(directory) + kFileName;
    QByteArray bytes;
    QString reason;
    // A second round only when another program created the file between our look and our
    // creation: then that file is the one to read.
    for (int round = 0; round < 2; ++round) {
        switch (Host::ReadRegularFile(path, &bytes, &reason)) {
        case Host::ReadOutcome::Read:
            if (bytes.size() > kMaxLength) {
                *error = kTooLong.arg(path).arg(bytes.size());
                return std::nullopt;
            }
            return Parse(bytes);
        case Host::ReadOutcome::Failed:
            *error = kCannotRead.arg(path, reason);
            return std::nullopt;
        case Host::ReadOutcome::Missing:
            break;
        }
        bool exists = false;
        if (CreateDefault(path, &exists, &reason)) {
            return Parse(DefaultText());
        }
        if (!exists) {
            break;
        }
    }
    *error = kCannotCreate.arg(path, reason);
    return std::nullopt;
}

int CFrequencyTable::PositionOf(const QString& clockText) const
{
    return static_cast<int>(m_frequencies.lastIndexOf(clockText)) + 1;
}

std::optional<QString> CFrequencyTable::WordAt(int position) const
{
    if (position < 1 || position > m_words.size()) {
        return std::nullopt;
    }
    return m_words.at(position - 1);
}
