/*
 * Drives the real dialog against a simulated programmer, from mouse click to chip contents. The
 * constructor starts the simulator, installs the message recorder, opens the dialog and enters the
 * simulator's path as the port. Tests then find controls by their numeric object names, click them
 * and call WaitIdle, since an operation goes on after the click returns. Pattern and HexFile
 * supply the image data.
 */
#pragma once

#include "HexText.h"
#include "SimulatedWriter.h"
#include "TestEnvironment.h"
#include "gui/CHexView.h"
#include "isp/CIspSerialPort.h"
#include "writer/CKelvasparApp.h"
#include "writer/gui/CKelvasparDlg.h"
#include "writer/gui/CKelvasparUi.h"
#include "writer/gui/CSettingDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The dialog on a CKelvasparApp whose port is a pseudo-terminal to the simulator's programmer
// role. Message boxes are answered at once and recorded (Shown()); Open takes m_nextFile.
class KelvasparDlgTest : public testing::Test {
protected:
    explicit KelvasparDlgTest(const IspTest::CSimulatedWriter::COptions& options = {})
        : m_sim(options)
    {
        m_sim.Start();
        m_ui.SetPresenter([this](const QString& text) { m_shown.append(text); });
        OpenDialog();
        ChoosePort(m_sim.DevicePath());
    }
    // Members are destroyed in reverse order, so m_shown and m_nextFile would go before the
    // dialog. Resetting it here ends the dialog while the strings its callbacks use still exist.
    ~KelvasparDlgTest() override { m_dlg.reset(); }

    static IspTest::CSimulatedWriter::COptions Device(const char* name, int pacedBaud = 0)
    {
        IspTest::CSimulatedWriter::COptions options;
        options.device = name;
        options.pacedBaud = pacedBaud;
        return options;
    }

    void OpenDialog()
    {
        m_dlg = std::make_unique<CKelvasparDlg>(m_app, m_ui);
        m_dlg->SetFileChooser([this] { return m_nextFile; });
        m_dlg->show();
        // A failed ASSERT returns from the enclosing function, which must therefore be void; a
        // constructor cannot contain one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    // Types a device path into the port list, as a user reaches the simulator's link.
    void ChoosePort(const QString& path)
    {
        QComboBox* port = Combo("1005");
        port->lineEdit()->setText(path);
        // Setting the text alone does not signal that editing has finished; the Return key does,
        // as it would for a user.
        QTest::keyClick(port, Qt::Key_Return);
    }

    template <typename T = QWidget> T* Find(const char* id) const
    {
        // Null when no child has both this object name and this type.
        return m_dlg->findChild<T*>(QLatin1String(id));
    }
    QPushButton* Button(const char* id) const { return Find<QPushButton>(id); }
    QComboBox* Combo(const char* id) const { return Find<QComboBox>(id); }
    QLineEdit* Edit(const char* id) const { return Find<QLineEdit>(id); }
    void Click(const char* id)
    {
        QPushButton* button = Button(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString Status() const { return Edit("1050")->text(); }
    int Progress() const { return Find<QProgressBar>("1045")->value(); }
    // A row holds 16 bytes, so row 0x10 begins at address 0x100.
    QString HexRow(int row) const { return m_dlg->HexView()->RowText(row); }

    // The operation has ended and timer 1 has shown where it ended.
    bool WaitIdle(int timeoutMs = 60000)
    {
        // Both conditions are needed: with busy alone, a test could read the status and bar before
        // the timer's last update. A timeout returns false, so callers assert the result.
        return KorvanTest::WaitUntil(
            [this] { return !m_app.State().busy && !m_dlg->RefreshTimerActive(); }, timeoutMs);
    }
    QString HexFile(const QString& name, int address, const std::vector<std::uint8_t>& bytes)
    {
        const QString path = m_dir.filePath(name);
        // EXPECT, because this function returns a value; the path is returned even if writing
        // failed.
        EXPECT_TRUE(IspTest::WriteText(path, IspTest::HexText(address, bytes)));
        return path;
    }
    QString ProfilePath() const { return m_dir.filePath(QStringLiteral("kelvaspar.ini")); }

    // Declaration order matters: m_app's initialiser uses the directory through ProfilePath(), as
    // well as m_ui and m_port, so those must be constructed first.
    QTemporaryDir m_dir;
    IspTest::CSimulatedWriter m_sim;
    CKelvasparUi m_ui;
    CIspSerialPort m_port{m_ui};
    CKelvasparApp m_app{m_ui, m_port, CKelvasparProfile(ProfilePath()), CFlashTiming::Unpaused()};
    std::unique_ptr<CKelvasparDlg> m_dlg;
    QStringList m_shown;
    QString m_nextFile;
};

// Bytes that are not 0xFF anywhere, so a frame skipped by mistake shows.
inline std::vector<std::uint8_t> Pattern(int count, int seed = 1)
{
    std::vector<std::uint8_t> bytes(count);
    for (int i = 0; i < count; ++i) {
        // The remainder stays within 0 to 254, so 0xFF cannot occur. Seed 1 starts 7, 38, 69. The
        // i >> 8 term shifts the sequence by one every 256 bytes; without it the values would
        // repeat every 255.
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + (i >> 8)) % 0xFF);
    }
    return bytes;
}
