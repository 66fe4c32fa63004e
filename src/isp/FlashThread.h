#pragma once

#include "hex/IntelHex.h"
#include "isp/IIspPort.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CFlashState;
class CIspReply;
class IUserInterface;
struct CIspDeviceProfile;

// The steps the automatic procedure runs (the setting dialog's "auto config" page).
struct CAutoSwitches {
    bool erase = true;
    bool blank = false;
    bool write = true;
    bool verify = false;
    bool lock = false;
};

// What one operation works on.
struct CFlashJob {
    const CIspDeviceProfile* profile = nullptr;
    // Written by Write and Verify from, read into by Read; the index is the target address.
    ProgramImage* image = nullptr;
    // The highest address the last file load gave.
    int endAddress = 0;
    bool eepromMode = false;
    int lockLevel = 0;
    CAutoSwitches switches;
};

// The waits that only serve the eye or the habit of the hardware's first firmware.
struct CFlashTiming {
    // Pauses of 1000 ms (200 ms after Auto) that keep a success text up before the progress
    // bar goes back to 0.
    bool displayPauses = true;
    // Pause before each read of Verify and Read. Blank check reads back to back without one.
    int readPauseMs = 10;

    // For the tests: no waits beyond the wire's.
    static CFlashTiming Unpaused() { return {false, 0}; }
};

// The flash writer's programming operations. Each body runs on the worker that owns the
// conversation (CFlashWorker), reports through the status text, the progress and message boxes
// of `ui` (which block the worker until answered), and returns true only when everything it was
// asked to do was done and confirmed by the writer. Time-outs are the writer's: 1000 ms per
// command except erase (by profile) and EEPROM bytes (5000 ms).
class FlashThread {
public:
    FlashThread(IIspPort& port, CFlashState& state, IUserInterface& ui,
                CFlashTiming timing = CFlashTiming());

    bool Erase(const CFlashJob& job);
    bool BlankCheck(const CFlashJob& job);
    // Code mode: the timing block, then the code (which runs even when the timing block
    // failed). EEPROM mode: the EEPROM.
    bool Write(const CFlashJob& job);
    bool WriteTimingBlock(const CFlashJob& job);
    bool WriteCode(const CFlashJob& job);
    bool WriteEeprom(const CFlashJob& job);
    // Verify and Read take a block's reply only when two reads in a row agree (three
    // disagreements fail it). A code-mode verify also covers the EEPROM-area bytes a code
    // write programs (those up to the end address).
    bool Verify(const CFlashJob& job);
    bool Read(const CFlashJob& job);
    bool Lock(const CFlashJob& job);
    // The steps in order; the first that fails ends the procedure with its message (so a chip
    // whose verify failed is never locked), as does Stop. The final text says success only
    // when every step succeeded.
    bool Auto(const CFlashJob& job);
    bool SetDevice(const CFlashJob& job);
    // Asks the writer which device it is set to ($GD): the device index, or -1 with the
    // message shown when no answer or no device code came.
    int QueryDevice();
    // The sixteen information-block bytes into the state's two row texts.
    bool ReadInfoBlock(const CFlashJob& job);
    // Each row text holds eight values, byte i in characters 3i and 3i + 1.
    bool WriteInfoBlock(const CFlashJob& job, const QString& row0000, const QString& row0008);
    // Reads the profile's mask area into `mask` and writes it as a text dump to `path`.
    bool ReadMask(const CFlashJob& job, const QString& path, std::vector<std::uint8_t>& mask);

    // The writer status (0xFF when no answer came); Auto's first step.
    int GetStatus();
    bool SetStatusIsp();

    static inline const QString kAutoSuccess = QStringLiteral("automatic procedure success!");
    static inline const QString kAutoFail = QStringLiteral("automatic procedure fail!");

private:
    static QString EraseMismatch(const CIspDeviceProfile& chosen, std::uint8_t code);
    struct CRange {
        int start = 0;
        int length = 0;
    };
    enum class EReadUse { Blank, Verify, Read };

    CIspExchange Converse(const QByteArray& command, int timeoutMs);
    CIspExchange ConverseQuietly(const QByteArray& command, int timeoutMs);
    void Message(const QString& text);
    void Pause(int ms);
    void RefreshOn();
    void StopRefresh();
    void Finish();
    bool StopRequested() const;
    void SetProgress(long long done, long long total);

    bool RunAutoSteps(const CFlashJob& job, bool toProgrammingMode);
    static CRange MemoryRange(const CFlashJob& job);
    static CRange EepromPartOfCodeWrite(const CFlashJob& job);
    bool ScanMemory(const CFlashJob& job, EReadUse use);
    std::optional<CIspExchange> ReadBlock(const QByteArray& command, EReadUse use, int address);
    bool CheckBlock(const CFlashJob& job, EReadUse use, int address, bool eeprom,
                    const CIspExchange& answer);
    void ReportReadFailure(EReadUse use, int address, const CIspExchange& answer);
    bool ProgramEepromByte(int address, std::uint8_t value);
    bool SendFrame(const CFlashJob& job, int address, int count);

    IIspPort& m_port;
    CFlashState& m_state;
    IUserInterface& m_ui;
    CFlashTiming m_timing;
};
