#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class CSettingsStore;
class CWorkspace;
class IUserInterface;

// The "Hardware Configuration" dialog without its widgets: a property sheet with the pages
// Communication, then (unless the device is flash-only or small-page) ROM, RAM, Clock and RESET.
// Open() fills the pages from the settings; the widgets show and change the page records; Ok()
// stores them. Nothing is sent to the emulator: the settings take effect at the next session
// start or Reset and Run. Cancel is dropping the object. Call from the user-interface thread.
class CHardwareConfiguration {
public:
    static inline const QString kCaption = QStringLiteral("Hardware Configuration");
    static inline const QString kClockOutOfRange = QStringLiteral("Clock is out of range");
    // The rates the emulator's line runs at, as `BAUDRATE` stores them.
    static inline const QStringList kBaudRates = {"9600", "19200", "38400", "57600"};

    // The keys a session start sends to the emulator that are still empty, as in a system
    // directory where this dialog was never confirmed: the PLL word and the four sources.
    static QStringList UnsetKeys(const CSettingsStore& settings);

    enum class Page { Communication, Rom, Ram, Clock, Reset };

    struct CommunicationState {
        bool serial = false;  // radio "Serial"; the two lists are shown while it is checked
        // COM1..COM4, Simulator, then the serial devices of the machine and a stored path
        QStringList ports;
        int port = 0;
        // The port list is editable: what its field holds when it is not a listed entry (a
        // typed device path); it wins over `port` on OK.
        QString typedPort;
        QStringList baudRates;
        int baudRate = 0;
    };
    // The emulator/target radio pair of the ROM, RAM and RESET pages and of the Clock page.
    struct SourceChoice {
        bool emulator = true;     // the emulator's choice is checked, else the target's
        bool targetShown = true;  // false: the target's choice is hidden
    };
    struct ClockState {
        QStringList clocks;  // "Emulation Speed": the frequencies of frequen.txt
        int selected = -1;
        QString text;  // the edit field: the selected entry's text or what the user typed
        SourceChoice source;
    };

    enum class OkResult {
        Saved,     // the dialog closes
        NotSaved,  // the dialog closes; option.ini or the workspace could not be written (reported)
        KeepOpen,  // the clock could not be resolved (reported); only `COM` and `BAUDRATE` stored
    };

    // The serial devices of the machine, offered after COM1..COM4 (the GUI lists them with the
    // serial port information of Qt; none when not given).
    using SerialDeviceLister = std::function<QStringList()>;

    CHardwareConfiguration(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                           SerialDeviceLister serialDevices = {});

    // Where FindPllWord writes its diagnostic lines (standard output unless changed; null for
    // none).
    void SetPllDiagnostics(std::FILE* sink) { m_pllDiagnostics = sink; }
    // Called with the page whose value OK refuses, before the reason is shown, so that a dialog
    // can bring that page into view.
    void SetShowPage(std::function<void(Page)> show) { m_showPage = std::move(show); }

    // Fills the pages from the settings. A device that always runs from the emulator's memory
    // gets `EMULROM` and `EMULRAM` set to "0" here, and its ROM and RAM pages hide the target's
    // choice. The Clock page reads frequen.txt (creating it when missing); a table that cannot
    // be used is reported and leaves the list empty.
    void Open();

    const QList<Page>& Pages() const { return m_pages; }
    bool HasPage(Page page) const { return m_pages.contains(page); }

    CommunicationState& CommunicationPage() { return m_communication; }
    SourceChoice& RomPage() { return m_rom; }
    SourceChoice& RamPage() { return m_ram; }
    ClockState& ClockPage() { return m_clock; }
    SourceChoice& ResetPage() { return m_reset; }

    // The user picks a listed clock: it becomes the edit text.
    void SelectClock(int index);
    // The user types into the edit field: no entry stays selected.
    void TypeClock(const QString& text);

    // OK: stores `COM` and `BAUDRATE` at once; finds the PLL word of the clock text (from
    // frequen.txt, else by the search); on success stores the other keys of the pages shown,
    // writes option.ini and saves an open workspace.
    OkResult Ok();

private:
    // The directory of option.ini, which frequen.txt shares.
    QString SystemDirectory() const;
    void OpenCommunication();
    void OpenClock();
    bool ResolveClockFinal();

    CSettingsStore& m_settings;
    CWorkspace& m_workspace;
    IUserInterface& m_ui;
    SerialDeviceLister m_serialDevices;
    std::FILE* m_pllDiagnostics = stdout;
    std::function<void(Page)> m_showPage;

    QList<Page> m_pages;
    CommunicationState m_communication;
    SourceChoice m_rom;
    SourceChoice m_ram;
    ClockState m_clock;
    SourceChoice m_reset;
};
