#pragma once

#include <QString>
#include <QStringView>

#include <span>

class CSettingsStore;

// The emulation clock a fresh system directory starts with, and its PLL word from the default
// clock table (frequen.txt).
inline constexpr const char* kDefaultClock = "11.0592";
inline constexpr const char* kDefaultClockWord = "0100E1C5C7";
// The port choice of the simulated Rariro52, which a fresh system directory starts with.
inline constexpr const char* kSimulatorPort = "Simulator";

// How a key's value is held in the store and read from an Option section.
enum class SettingKind {
    Number,         // an int field, written as decimal ("%d") and read as hexadecimal, in range
    Text,           // the text as the file has it; absent reads empty
    SoundDefault,   // emulator and line settings: absent reads `absentDefault`, present as stored
    ZeroWhenEmpty,  // Find in Files switches and file-type choice: empty reads "0"
    HomeWhenEmpty,  // Find in Files start directory: empty reads the user's home directory
    StartUp,        // SystemPath: written at start-up from the system directory, never read back
};

// One key of the Option section of option.ini and, for some, of a workspace file.
struct SettingKey {
    const char* key;
    SettingKind kind;
    QString CSettingsStore::*text;  // the field of every kind but Number
    int CSettingsStore::*number;    // the field of a Number
    int (*inRange)(int);            // a Number's value, or its default when out of range
    // Place among the keys of a workspace's Option section (1 first), 0 when not there.
    int workspaceOrder;
    // One of the seven tool keys a new workspace file starts with, before `ForLibrary`.
    bool startsNewWorkspace;
    // A SoundDefault's value when the key is not in the file.
    const char* absentDefault = nullptr;
};

// Every key, in the order option.ini receives them. Loads read from a file already in memory, so
// the order they read the keys in does not matter.
std::span<const SettingKey> SettingKeys();
// The keys of a workspace's Option section, in the order a save writes them.
std::span<const SettingKey* const> WorkspaceSettingKeys();

// The key of a field of the store.
const SettingKey& SettingKeyOf(QString CSettingsStore::*text);
const SettingKey& SettingKeyOf(int CSettingsStore::*number);
// The key spelled `key` without regard to case, or null.
const SettingKey* FindSettingKey(QStringView key);

// A Number's value as an Option section holds it: the text read as hexadecimal with the C
// library's semantics (so "3" written as decimal reads back as 3), then kept in range.
int SettingNumberFromText(const SettingKey& key, QStringView text);
// The text a key is written with: a Number in decimal, any other kind its field as it stands.
QString SettingTextOf(const CSettingsStore& settings, const SettingKey& key);
