#pragma once

#include "isp/FlashThread.h"

#include <QString>

// The flash writer's choices as they persist: section "CKelvasparDlg" of the per-user profile
// kelvaspar.ini in the system directory. Values are integers; a missing or unusable value
// gives its default.
struct CKelvasparSettings {
    int codeRadio = 1;   // 1 code mode, 0 EEPROM mode
    int comPortBox = 0;  // index in the port list
    // The port's text ("ComPortName"): a typed device path is no place in a list that changes
    // with the devices present. Empty when never stored; then comPortBox holds.
    QString comPortName;
    int baudRate = 3;    // index in the baud list (57600)
    int deviceBox = 2;   // index in the device list (ZENVA2.1)
    CAutoSwitches switches;
    int lockBitLevel = 0;  // kept as written: the lock refuses a level outside 0-6
};

class CKelvasparProfile {
public:
    static inline const QString kSection = QStringLiteral("CKelvasparDlg");
    static inline const QString kFileName = QStringLiteral("kelvaspar.ini");

    // The profile in the system directory.
    CKelvasparProfile();
    explicit CKelvasparProfile(QString path);

    CKelvasparSettings Load() const;
    // Writes one key now; false when the file could not be replaced.
    bool WriteInt(const QString& key, int value) const;
    bool WriteText(const QString& key, const QString& value) const;
    // The setting dialog's OK: "Blank", "Erase", "Lock", "Verify", "Write" and "LockBitLevel".
    bool WriteAutoConfig(const CAutoSwitches& switches, int lockLevel) const;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};
