#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The command line of `kelvaspar` with operation options. Steps always run in the order
// erase, blank check, write, verify, read, lock, whatever their order on the line.
struct CKelvasparOptions {
    QStringList ports;  // "COMn" or device paths; one for --port
    std::optional<int> baud;
    std::optional<int> deviceIndex;
    bool eeprom = false;
    bool erase = false;
    bool blank = false;
    bool write = false;
    bool verify = false;  // asked for itself, or after a write without --no-verify
    bool read = false;
    QString readOut;
    std::optional<int> lockLevel;
    bool autoRun = false;
    bool autoVerify = true;  // --auto verifies unless --no-verify
    QString image;
    std::optional<std::uint16_t> expectChecksum;
    QString logPath;  // one line per chip appended; empty: none
    // Verify and read without the pause the writer was specified with before each read command
    // (--fast-reads): faster, and never tried on real hardware.
    bool fastReads = false;

    bool AnyOperation() const
    {
        return erase || blank || write || verify || read || lockLevel || autoRun;
    }
};

struct CKelvasparParse {
    enum class EResult { Run, Help, NoOperation, BadUsage };
    EResult result = EResult::BadUsage;
    QString error;  // for BadUsage
    CKelvasparOptions options;
};

// Arguments without the program name.
CKelvasparParse ParseKelvasparArguments(const QStringList& arguments);
// The text of `kelvaspar --help`, in KelvasparUsage.cpp; the manual page is generated from it.
QString KelvasparUsage();
