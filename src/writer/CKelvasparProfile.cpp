#include "writer/CKelvasparProfile.h"

#include "host/NumberText.h"
#include "host/Paths.h"
#include "host/ProfileFile.h"

#include <optional>

namespace {

// An empty text gives no value, so the caller falls back to its default instead of parsing
// nothing.
std::optional<int> ReadInt(const CProfileFile& file, const QString& key)
{
    const QString text = file.Read(CKelvasparProfile::kSection, key);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return NumberText::ParseDecimal(text);
}

// Both bounds are included. A value outside them is replaced, not clamped: a stored BaudRate of 7
// against 0 to 4 gives the default 3, not 4.
int InRange(std::optional<int> value, int low, int high, int fallback)
{
    return value && *value >= low && *value <= high ? *value : fallback;
}

// Any number but 0 means on, although WriteAutoConfig stores just 0 and 1.
bool Switch(const CProfileFile& file, const QString& key, bool fallback)
{
    const auto value = ReadInt(file, key);
    return value ? *value != 0 : fallback;
}

}  // namespace

CKelvasparProfile::CKelvasparProfile() : m_path(Host::SystemDirectory() + kFileName)
{}

CKelvasparProfile::CKelvasparProfile(QString path) : m_path(std::move(path))
{}

CKelvasparSettings CKelvasparProfile::Load() const
{
    CProfileFile file(m_path);
    file.Load();
    CKelvasparSettings s;
    s.codeRadio = InRange(ReadInt(file, "CodeRadio"), 0, 1, s.codeRadio);
    s.comPortBox = InRange(ReadInt(file, "ComPortBox"), 0, 255, s.comPortBox);
    s.comPortName = file.Read(kSection, QStringLiteral("ComPortName")).trimmed();
    s.baudRate = InRange(ReadInt(file, "BaudRate"), 0, 4, s.baudRate);
    s.deviceBox = InRange(ReadInt(file, "DeviceBox"), 0, 5, s.deviceBox);
    s.switches.erase = Switch(file, "Erase", s.switches.erase);
    s.switches.blank = Switch(file, "Blank", s.switches.blank);
    s.switches.write = Switch(file, "Write", s.switches.write);
    s.switches.verify = Switch(file, "Verify", s.switches.verify);
    s.switches.lock = Switch(file, "Lock", s.switches.lock);
    s.lockBitLevel = ReadInt(file, "LockBitLevel").value_or(s.lockBitLevel);
    return s;
}

bool CKelvasparProfile::WriteText(const QString& key, const QString& value) const
{
    return CProfileFile::WriteString(m_path, kSection, key, value);
}

bool CKelvasparProfile::WriteInt(const QString& key, int value) const
{
    return CProfileFile::WriteString(m_path, kSection, key, QString::number(value));
}

bool CKelvasparProfile::WriteAutoConfig(const CAutoSwitches& switches, int lockLevel) const
{
    // The file is loaded first so that the six values are set among what it already holds, and one
    // Save stores them together.
    CProfileFile file(m_path);
    file.Load();
    file.Write(kSection, "Blank", QString::number(switches.blank ? 1 : 0));
    file.Write(kSection, "Erase", QString::number(switches.erase ? 1 : 0));
    file.Write(kSection, "Lock", QString::number(switches.lock ? 1 : 0));
    file.Write(kSection, "Verify", QString::number(switches.verify ? 1 : 0));
    file.Write(kSection, "Write", QString::number(switches.write ? 1 : 0));
    file.Write(kSection, "LockBitLevel", QString::number(lockLevel));
    return file.Save();
}
