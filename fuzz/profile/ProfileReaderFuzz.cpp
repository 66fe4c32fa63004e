// Random profile text: reads, writes and deletes must never crash, and what is written must
// read back the same, also after the profile went through its file form again.
#include "host/ProfileFile.h"

#include <QByteArray>

#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CProfileFile profile("/nonexistent/fuzz.ini");
    profile.LoadBytes(bytes);

    const QString sections[] = {"Option", "source file", "watch", "", "a]b"};
    const QString keys[] = {"count", "1", "Device", "", "x=y"};
    for (const QString& s : sections) {
        for (const QString& k : keys) {
            Check(profile.Read(s, k).size() <= CProfileFile::kMaxValueLength);
        }
        profile.Keys(s);
    }

    // A value derived from the input, as a user could type it.
    const QString value = QString::fromUtf8(bytes.left(40)).trimmed();
    profile.Write("watch", "count", value);
    Check(profile.Read("WATCH", "COUNT") == value.left(CProfileFile::kMaxValueLength).trimmed() ||
          value.contains(u'\n') || value.contains(u'\r'));
    // Deleting a key removes its first line in the section (a repeated key goes one at a time).
    const bool had = profile.Contains("option", "device");
    const qsizetype keysBefore = profile.Keys("Option").size();
    profile.Write("Option", "Device", std::nullopt);
    Check(profile.Keys("Option").size() == keysBefore - (had ? 1 : 0));

    CProfileFile again("/nonexistent/fuzz.ini");
    again.LoadBytes(profile.ToBytes());
    Check(again.Read("watch", "count") == profile.Read("watch", "count"));
    // Deleting removes the first section of that name; repeated sections go one at a time.
    const QByteArray beforeDelete = again.ToBytes();
    again.DeleteSection("watch");
    Check(again.ToBytes().size() < beforeDelete.size() || !again.HasSection("watch"));
    return 0;
}
