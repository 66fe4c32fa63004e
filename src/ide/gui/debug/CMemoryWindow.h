#pragma once

#include "gui/IHexViewSource.h"
#include "ide/gui/debug/CDebugWindow.h"

#include <functional>

class CHexView;
class CMemoryModel;
class QComboBox;
class QLineEdit;

// The "Memory" docking window: "Area:" (CODE, IDATA, XDATA), "Address:" (Enter refreshes while
// a session is active) and a hex view of the model's 512 bytes at its start address. Digits
// typed on a byte while a session is active write it to the target nibble by nibble.
class CMemoryWindow : public CDebugWindow, private IHexViewSource {
public:
    // `deviceOption` gives the device, which decides the areas offered.
    CMemoryWindow(CDebugViews& views, std::function<QString()> deviceOption,
                  QWidget* parent = nullptr);
    ~CMemoryWindow() override;

    CHexView& HexView() { return *m_hexView; }
    QComboBox& Area() { return *m_area; }
    QLineEdit& Address() { return *m_address; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowModel();
    void ShowAreas();
    void EnterAddress();

    // ---- IHexViewSource over the model ----
    int ByteCount() const override;
    std::uint32_t BaseAddress() const override;
    std::uint8_t ByteAt(int offset) const override;
    bool IsByteKnown(int offset) const override;
    bool IsEditable() const override;
    bool EditNibble(int offset, bool lowNibble, int digit) override;

    CMemoryModel& m_model;
    std::function<QString()> m_deviceOption;
    QComboBox* m_area;
    QLineEdit* m_address;
    CHexView* m_hexView;
    int m_subscription;
};
