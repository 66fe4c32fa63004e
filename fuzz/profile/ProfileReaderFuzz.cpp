// Random profile bytes: reads, writes and deletes must never crash; a profile writes back byte
// for byte what it read, a write changes only what it writes, written text reads back as that
// text, and a file that is refused is never saved.
#include "host/ProfileFile.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>
#include <iterator>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const QString kSections[] = {"Option", "source file", "watch", "", "a]b"};
const QString kKeys[] = {"count", "1", "Device", "", "x=y"};
constexpr qsizetype kKeyCount = std::size(kKeys);

// Every probe read, so that a change elsewhere shows.
QList<QString> ReadAll(const CProfileFile& profile)
{
    QList<QString> reads;
    for (const QString& s : kSections) {
        for (const QString& k : kKeys) {
            reads << profile.Read(s, k, "<none>");
        }
        reads << profile.Keys(s).join(u'\n');
    }
    return reads;
}

bool Is16Bit(CProfileFile::Encoding encoding)
{
    return encoding == CProfileFile::Encoding::Utf16LE ||
           encoding == CProfileFile::Encoding::Utf16BE;
}

// Whether loading `bytes` again must see the same encoding: an 8-bit file whose edits put a NUL
// into its first two bytes would read as UTF-16 without a byte-order mark.
bool ReloadsAlike(const CProfileFile& profile, const QByteArray& bytes)
{
    return Is16Bit(profile.TextEncoding()) || !bytes.left(2).contains('\0');
}

// The text a read gives back after writing `value`.
QString Expected(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    qsizetype begin = 0;
    qsizetype end = value.size();
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (begin < end && blank(value[begin])) {
        ++begin;
    }
    while (end > begin && blank(value[end - 1])) {
        --end;
    }
    value = value.mid(begin, end - begin);
    if (value.size() > CProfileFile::kMaxValueLength) {
        value.truncate(CProfileFile::kMaxValueLength -
                       (value[CProfileFile::kMaxValueLength - 1].isHighSurrogate() ? 1 : 0));
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CProfileFile profile("/nonexistent/fuzz.ini");
    profile.LoadBytes(bytes);
    if (!profile.LoadError().isEmpty()) {
        // Refused: nothing is read, and the file is never replaced.
        Check(!profile.HasSection("Option") && profile.ToBytes().isEmpty());
        profile.Write("Option", "SystemPath", "/x/");
        Check(!profile.Save());
        return 0;
    }
    // Untouched, the profile is the file's bytes.
    Check(profile.ToBytes() == bytes);
    for (const QString& s : kSections) {
        for (const QString& k : kKeys) {
            Check(profile.Read(s, k).size() <= CProfileFile::kMaxValueLength);
        }
    }

    // Writing every key's own value back changes nothing (values the read limit cut excepted).
    for (const QString& s : kSections) {
        for (const QString& k : profile.Keys(s)) {
            const QString value = profile.Read(s, k);
            // A line break in a key or value would be written as a blank.
            if (value.size() < CProfileFile::kMaxValueLength - 1 && !value.contains(u'\r') &&
                !k.contains(u'\r')) {
                profile.Write(s, k, value);
            }
        }
    }
    Check(profile.ToBytes() == bytes);

    // A value derived from the input, as a user could type it, with some characters beyond
    // Latin-1 and some that are not valid UTF-8 in the input.
    const QString value =
        QString::fromUtf8(bytes.left(40)) + QString::fromLatin1(bytes.mid(40, 20));
    const QList<QString> before = ReadAll(profile);
    profile.Write("watch", "count", value);
    Check(profile.Read("WATCH", "COUNT") == Expected(value));
    // Only that key changed: every other probe reads as before.
    QList<QString> after = ReadAll(profile);
    const qsizetype watchCount = 2 * (kKeyCount + 1);  // "watch", "count"
    Check(after.size() == before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (i != watchCount && i != watchCount + kKeyCount) {  // the value, the key list
            Check(after[i] == before[i]);
        }
    }

    const QByteArray written = profile.ToBytes();
    CProfileFile again("/nonexistent/fuzz.ini");
    again.LoadBytes(written);
    if (ReloadsAlike(profile, written)) {
        // The file form reads the same and writes back unchanged.
        Check(again.LoadError().isEmpty());
        Check(ReadAll(again) == after);
        Check(again.ToBytes() == written);
    }

    // Deleting a key removes its first line in the section (a repeated key goes one at a time).
    const bool had = profile.Contains("option", "device");
    const qsizetype keysBefore = profile.Keys("Option").size();
    profile.Write("Option", "Device", std::nullopt);
    Check(profile.Keys("Option").size() == keysBefore - (had ? 1 : 0));
    Check(had || profile.ToBytes() == written);

    // Deleting removes the first section of that name; repeated sections go one at a time.
    const QByteArray beforeDelete = profile.ToBytes();
    const bool hadWatch = profile.HasSection("watch");
    profile.DeleteSection("watch");
    Check(hadWatch ? profile.ToBytes().size() < beforeDelete.size()
                   : profile.ToBytes() == beforeDelete);
    return 0;
}
