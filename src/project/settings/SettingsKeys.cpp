#include "settings/SettingsKeys.h"

#include "host/NumberText.h"
#include "settings/CSettingsStore.h"

#include <QLatin1StringView>

#include <array>
#include <cstdlib>

namespace {

using S = CSettingsStore;
using K = SettingKind;

// Where a key stands in a workspace's Option section.
struct Place {
    int order;  // 1 first, 0 not there
    bool startsNewWorkspace;
};

// Order 0 keeps a row out of kWorkspaceKeys, whose builder takes only places above 0.
constexpr Place kOptionIniOnly{0, false};

constexpr Place Workspace(int order)
{
    return {order, false};
}

constexpr Place NewWorkspaceTool(int order)
{
    return {order, true};
}

// Leaves the int field and the range function null, so `kind` must not be Number here:
// SettingTextOf would then read through a null member pointer.
constexpr SettingKey Text(const char* key, QString S::*field, Place place = kOptionIniOnly,
                          K kind = K::Text)
{
    return {key, kind, field, nullptr, nullptr, place.order, place.startsNewWorkspace};
}

// An emulator or line key that a user who never opened Hardware Configuration expects set: the
// simulated Rariro52 on a 57600 baud line, the emulator's own ROM, RAM, clock and reset, at
// 11.0592 MHz. A key the file holds, even empty, keeps its meaning.
constexpr SettingKey Sound(const char* key, QString S::*field, const char* absentDefault,
                           Place place = kOptionIniOnly)
{
    return {key,     K::SoundDefault,     field, nullptr, nullptr, place.order,
            place.startsNewWorkspace, absentDefault};
}

// SettingNumberFromText calls inRange without checking it, so each number row needs a real
// function.
constexpr SettingKey Number(const char* key, int S::*field, int (*inRange)(int), Place place)
{
    return {key, K::Number, nullptr, field, inRange, place.order, place.startsNewWorkspace};
}

// In the order option.ini receives them. A workspace's Option section has its keys in another
// order: its tool keys first in a new file, and after them, on every save, the two numbers and
// the emulator keys.
constexpr std::array kKeys{
    Text("SystemPath", &S::m_SystemPath, kOptionIniOnly, K::StartUp),
    Number("CompilerStyle", &S::m_CompilerStyle, &S::StyleInRange, Workspace(1)),
    Number("BackupType", &S::m_BackupType, &S::BackupTypeInRange, Workspace(2)),
    Text("CompilerPath", &S::m_CompilerPath, NewWorkspaceTool(3)),
    Text("Device", &S::m_Device, NewWorkspaceTool(4)),
    Text("AsmPath", &S::m_AsmPath, NewWorkspaceTool(8)),
    Text("LinkerPath", &S::m_LinkerPath, NewWorkspaceTool(6)),
    Text("LinkerOption", &S::m_LinkerOption, NewWorkspaceTool(7)),
    Text("AsmOption", &S::m_AsmOption, NewWorkspaceTool(9)),
    Text("CompilerOption", &S::m_CompilerOption, NewWorkspaceTool(5)),
    Sound("COM", &S::m_COM, kSimulatorPort),
    Sound("BAUDRATE", &S::m_BAUDRATE, "57600"),
    Sound("CLOCK", &S::m_CLOCK, kDefaultClock),
    Sound("CLOCKFINAL", &S::m_CLOCKFINAL, kDefaultClockWord),
    Text("FONTFACENAME", &S::m_FONTFACENAME),
    Text("FONTSIZE", &S::m_FONTSIZE),
    Text("FONTCOLORFOR", &S::m_FONTCOLORFOR),
    Text("FONTCOLORBACK", &S::m_FONTCOLORBACK),
    Sound("EMULROM", &S::m_EMULROM, "0", Workspace(10)),
    Sound("EMULRAM", &S::m_EMULRAM, "0", Workspace(11)),
    Sound("EMULRESET", &S::m_EMULRESET, "0", Workspace(12)),
    Sound("EMULCLOCK", &S::m_EMULCLOCK, "0", Workspace(13)),
    Sound("SERIALRADIO", &S::m_SERIALRADIO, "0", Workspace(14)),
    Text("bSubfolder", &S::m_bSubfolder, kOptionIniOnly, K::ZeroWhenEmpty),
    Text("bNextpane", &S::m_bNextpane, kOptionIniOnly, K::ZeroWhenEmpty),
    Text("bMatchcase", &S::m_bMatchcase, kOptionIniOnly, K::ZeroWhenEmpty),
    Text("bWholeword", &S::m_bWholeword, kOptionIniOnly, K::ZeroWhenEmpty),
    Text("TypeNum", &S::m_TypeNum, kOptionIniOnly, K::ZeroWhenEmpty),
    Text("DirInit", &S::m_DirInit, kOptionIniOnly, K::HomeWhenEmpty),
};

// The workspace keys sorted by their place; the build fails when places repeat or leave a gap.
constexpr auto kWorkspaceKeys = [] {
    // Must change together with the table: a row at place 15 would fall outside the array, and a
    // larger count without a new row would leave a gap. Either one stops the build.
    constexpr std::size_t kCount = 14;
    std::array<const SettingKey*, kCount> order{};
    std::size_t filled = 0;
    for (const SettingKey& k : kKeys) {
        if (k.workspaceOrder > 0) {
            if (order.at(static_cast<std::size_t>(k.workspaceOrder) - 1) != nullptr) {
                throw "two workspace keys in one place";
            }
            // Place n goes to slot n - 1, so Device with place 4 lands in slot 3, wherever its row
            // stands in the table.
            order.at(static_cast<std::size_t>(k.workspaceOrder) - 1) = &k;
            ++filled;
        }
    }
    // Places are distinct and within 1 to 14 by now, so 14 filled slots mean that none is null.
    if (filled != kCount) {
        throw "a gap among the workspace keys";
    }
    return order;
}();

// Scans one column of the table, text or number, for the given member pointer. The field must not
// be null: rows of the other sort hold null in that column, so a null text field would match the
// CompilerStyle row.
template <typename Field> const SettingKey& KeyOf(Field field, Field SettingKey::*column)
{
    for (const SettingKey& k : kKeys) {
        if (k.*column == field) {
            return k;
        }
    }
    std::abort();  // every field of the store has its row
}

}  // namespace

std::span<const SettingKey> SettingKeys()
{
    return kKeys;
}

std::span<const SettingKey* const> WorkspaceSettingKeys()
{
    return kWorkspaceKeys;
}

const SettingKey& SettingKeyOf(QString CSettingsStore::*text)
{
    return KeyOf(text, &SettingKey::text);
}

const SettingKey& SettingKeyOf(int CSettingsStore::*number)
{
    return KeyOf(number, &SettingKey::number);
}

const SettingKey* FindSettingKey(QStringView key)
{
    for (const SettingKey& k : kKeys) {
        if (key.compare(QLatin1StringView(k.key), Qt::CaseInsensitive) == 0) {
            return &k;
        }
    }
    return nullptr;
}

int SettingNumberFromText(const SettingKey& key, QStringView text)
{
    // Decimal text and a hexadecimal read agree only up to 9. Styles 1 to 3 and backup types 4 to
    // 6 therefore survive a save and a load, while a value of 10 would reach the range function as
    // 16.
    return key.inRange(static_cast<int>(NumberText::ParseHex(text)));
}

QString SettingTextOf(const CSettingsStore& settings, const SettingKey& key)
{
    // The kind must be tested first, since only the member pointer that belongs to it is set.
    return key.kind == SettingKind::Number ? QString::number(settings.*key.number)
                                           : settings.*key.text;
}
