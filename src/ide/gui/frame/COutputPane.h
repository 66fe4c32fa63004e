#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QTabWidget;

// The "Output" dock's content: five read-only text tabs (BUILD, DEBUG, Find in Files 1 to 3).
// It shows what CQtUserInterface tells it and holds no state of its own beyond the widgets: text
// arrives in pieces and is appended at the end (never re-set), so a long build stays cheap.
// The arrow keys move the caret, whose line is shaded. A double click or Enter on a line hands
// the line to the line handlers (the BUILD tab's diagnostics open their file at the line).
// User-interface thread.
class COutputPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;

    explicit COutputPane(QWidget* parent = nullptr);

    void Append(int tab, const QString& text);
    void Clear(int tab);
    void ShowTab(int tab);
    int CurrentTab() const;
    QPlainTextEdit* TabText(int tab) const { return m_texts[tab]; }
    QTabWidget* Tabs() const { return m_tabs; }

    // A handler gets the tab and the activated line; true when it did something with it. The
    // handlers are asked in the order they were added until one returns true.
    using LineHandler = std::function<bool(int tab, const QString& line)>;
    void AddLineHandler(LineHandler handler);
    // The context menu's "Clear".
    void SetClearHandler(std::function<void()> handler) { m_clear = std::move(handler); }
    // Gives the keyboard focus to the current tab's text (Alt+Q).
    void FocusCurrentText();

signals:
    // The user picked a tab.
    void TabPicked(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActivateLine(int tab, const QString& line);
    void MarkCaretLine(QPlainTextEdit* edit);
    int TabOf(QObject* object) const;

    QTabWidget* m_tabs = nullptr;
    std::array<QPlainTextEdit*, kTabCount> m_texts{};
    std::vector<LineHandler> m_lineHandlers;
    std::function<void()> m_clear;
    bool m_showingTab = false;
};
