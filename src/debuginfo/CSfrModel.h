#pragma once

#include "debuginfo/CChangeNotifier.h"
#include "debuginfo/SfrLists.h"

#include <QString>

#include <atomic>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class ICommandQueue;

// The contents of the SFR window without its widget: a grid with a fixed header row and three
// columns (name, "0x%x (%sb)", "%d"), filled from the emulator's register reply by the rules of
// the selected device. Cells are read-only until a refresh writes them. It also keeps what other
// views read from the last refresh: the stack pointer, and the value of any named SFR (the
// register window's bank comes from PSW).
//
// The program counter of the last stop is set by the debugger; the refresh shows its bytes in
// the rows PC_HIGH and PC_LOW instead of the reply's values.
//
// User-interface thread only. Edits reach the target through the command queue while
// `sessionActive` answers true (a workspace is open and a debug session runs).
class CSfrModel {
public:
    enum Column { ColumnName = 0, ColumnHexBinary = 1, ColumnDecimal = 2, ColumnCount = 3 };
    static constexpr int kInitialRowCount = 112;
    static constexpr std::uint32_t kBackground = 0xFFFFE0;  // 0xRRGGBB: pale yellow

    CSfrModel(ICommandQueue& queue, std::function<bool()> sessionActive);

    // The `Device` setting; read by every refresh, lookup and write. Empty until set.
    void SetDeviceOption(const QString& option);
    QString DeviceOption() const { return m_deviceOption; }

    void SetProgramCounter(int pc) { m_programCounter = pc; }
    int ProgramCounter() const { return m_programCounter; }
    // The SP row's value at the last refresh (0 before any).
    // Any thread: the symbol lookup of parameters reads it on the sequencer's worker.
    int StackPointer() const { return m_stackPointer.load(); }

    // ---- the grid: row 0 is the header ----
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    QString Cell(int row, int column) const;
    bool IsEditable(int row, int column) const;

    // The whole "g" reply frame ("+$" payload "#" checksum). Afterwards the grid has n + 2 rows
    // (see CSfrDeviceRules::LastEntry); rows past the shown entries keep their text.
    void Refresh(const QString& reply);
    // The value of the row with that name among the device's searched rows, read back from its
    // hexadecimal text; -1 when no searched row has the name.
    int ValueOfSfr(const QString& name) const;
    // Address of an SFR the device lets the user write, -1 otherwise.
    int SfrAddress(const QString& name) const;

    // The user changed an editable cell: its text is kept; for a value column, while a session
    // is active, "SetRegi,<name>,<text>" and "Sfr" are queued and the sequencer is started.
    // False when the cell is not editable.
    bool EditCell(int row, int column, const QString& text);

    // What the user typed into a value cell of the grid, read as that column shows numbers:
    // hexadecimal in the hex column (with or without "0x"; a binary part in brackets, as the
    // cell shows it, is left out), decimal in the decimal column unless it starts with "0x". The value must fit the 8-bit
    // register. A refusal writes nothing and keeps the cell; it returns false with the reason in
    // `refusal` (empty when the cell is not editable). Otherwise the value is written as
    // EditCell does, in the form the write command reads as hexadecimal.
    bool EnterValue(int row, int column, const QString& text, QString* refusal = nullptr);

    // Empties every cell below the header and makes them read-only again.
    void Clear();

    // Notified after the cells changed (a refresh, an edit, a clear).
    CChangeNotifier& Changes() { return m_changes; }

private:
    struct CRow {
        std::array<QString, ColumnCount> cells;
        bool written = false;
    };

    bool IsDataCell(int row, int column) const;
    void WriteRow(int row, const QString& name, int value);

    ICommandQueue& m_queue;
    std::function<bool()> m_sessionActive;
    QString m_deviceOption;
    CSfrDeviceRules m_rules;
    std::vector<CRow> m_rows;
    int m_programCounter = 0;
    std::atomic<int> m_stackPointer{0};
    CChangeNotifier m_changes;
};
