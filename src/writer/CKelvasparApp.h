#pragma once

#include "isp/CFlashState.h"
#include "isp/CFlashWorker.h"
#include "isp/FlashThread.h"
#include "link/CPortTarget.h"
#include "writer/CImageBuffer.h"
#include "writer/CKelvasparProfile.h"
#include "writer/WriterLists.h"

#include <QByteArray>

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CIspSerialPort;
class IUserInterface;
struct CIspDeviceProfile;

// The flash writer's dialog without its widgets: the image buffer and its files, the port,
// baud and device choices, the memory mode, the buttons that start operations on the worker,
// the setting dialog's values and the user-defined command. Every member function is called on
// the user-interface thread (the Qt event loop of the thread that made the object); the
// operations run on the worker and show their messages through `ui` from there.
//
// An operation works on a copy of the image taken when it starts, so New, Open and the list
// and radio handlers (which are never refused) cannot change what a running write sends; a Read
// hands its bytes back to the buffer when it ends. Neither do they close the port or clear the
// busy flag under a running operation: its worker does both when it ends.
class CKelvasparApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Kelvaspar for Rariro52");
    static inline const QString kUserDefine = QStringLiteral("UserDefine");
    static inline const QString kPortInitFailed =
        QStringLiteral("The initialization of COM port was failed!!!");
    static inline const QString kSelectFile = QStringLiteral("Please select a binary file.");

    CKelvasparApp(IUserInterface& ui, CIspSerialPort& port, CKelvasparProfile profile,
                  CFlashTiming timing = CFlashTiming());
    ~CKelvasparApp() override;

    // Start-up: the lists take the profile's selections, then New. `ports` is the port list as
    // the dialog offers it (the serial devices present may follow "COM1" to "COM5").
    void Initialise(const QStringList& ports = WriterLists::PortNames());

    void New();
    // The file chooser's choice; an empty path (cancelled) does nothing.
    void Open(const QString& path);

    // The list texts: the port's text is "COMn" or a device path.
    void SelectPort(int index, const QString& text);
    void SelectBaud(int index);
    void SelectDevice(int index);
    void SelectCode();
    void SelectEeprom();

    // The buttons; true when an operation was started.
    bool Erase();
    bool BlankCheck();
    bool Write();
    bool Verify();
    bool Read();
    bool Lock();
    bool Auto();
    bool SetDevice();
    void Stop();

    // The setting dialog.
    struct CSettingPages {
        CAutoSwitches switches;
        int lockLevel = 0;
        QString row0000;
        QString row0008;
    };
    CSettingPages OpenSettings() const;
    void AcceptSettings(const CAutoSwitches& switches, int lockLevel);
    bool InfoBlockRead();
    bool InfoBlockWrite(const QString& row0000, const QString& row0008);
    // Sends the text as typed, or starts Mask read for "+$read_mask".
    void UserDefineSend(const QString& text);

    // What the dialog shows.
    QString Title() const { return m_title; }
    QString PathText() const { return m_buffer.Path(); }
    // The port chosen: its place in the list given to Initialise (the size of that list when
    // the stored port is not in it, and the list must take it at its end) and its text.
    int PortIndex() const { return m_portIndex; }
    const QString& PortText() const { return m_portText; }
    int BaudIndex() const { return m_baudIndex; }
    int DeviceIndex() const { return m_deviceIndex; }
    const CIspDeviceProfile& Profile() const;
    bool EepromMode() const { return m_eepromMode; }
    bool EepromRadioVisible() const { return m_deviceIndex != 0; }
    QString OperationName() const { return m_operationName; }
    CFlashState& State() { return m_state; }
    const CImageBuffer& Buffer() const { return m_buffer; }
    // The hex view's copy and the address of its first byte.
    QByteArray ShownBytes() const;
    int ShownBase() const;
    // The last mask read ("mask.bin" holds the same bytes).
    const std::vector<std::uint8_t>& Mask() const { return m_mask; }
    // Waits for the running operation (tests and shut-down).
    void WaitIdle();

signals:
    // The image buffer (and so the hex view) changed.
    void ViewChanged();
    // The reader delivered a reply (the dialog's reply timer 0 ends).
    void ReplyNotified();

private:
    bool OpenPort();
    CFlashJob Job(const std::shared_ptr<ProgramImage>& image) const;
    bool StartOperation(bool (FlashThread::*operation)(const CFlashJob&), bool needsFile = false);
    bool StartRead();
    void OnReply(const QByteArray& reply);
    void TakeReadImage(const std::shared_ptr<ProgramImage>& image);
    void SetMemoryMode(bool eeprom);

    IUserInterface& m_ui;
    CIspSerialPort& m_port;
    CPortTarget m_target;
    CKelvasparProfile m_profile;
    CFlashState m_state;
    FlashThread m_ops;
    CFlashWorker m_worker;

    CImageBuffer m_buffer;
    std::vector<std::uint8_t> m_mask;
    QString m_title = kTitle;
    QString m_portText = QStringLiteral("COM1");
    int m_portIndex = 0;
    int m_baudIndex = 3;
    int m_deviceIndex = 2;
    bool m_eepromMode = false;
    CAutoSwitches m_switches;
    int m_lockLevel = 0;
    QString m_operationName;
};
