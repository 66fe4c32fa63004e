#pragma once

#include "seam/CUserInterfaceCore.h"

#include <deque>

// The user interface without a display: used by `--batch`, the command-line modes and tests.
// Output-pane text goes to the output sink as it is appended (standard output by default); a tab
// that is cleared and at once filled again with the text it held and more (the build log shown
// again with its summary) prints only what is new, so a reader of the stream sees each line once;
// message boxes and questions are lines on the error sink (standard error by default); questions
// take their answers from a script, then the default answer. Everything shown is also kept, so a
// caller can read what the user would have seen.
class CHeadlessUi : public CUserInterfaceCore {
public:
    using Sink = std::function<void(const QString& text)>;

    CHeadlessUi();

    void SetOutputSink(Sink sink);
    // Only this tab's text reaches the output sink (-1, the default: every tab's).
    void SetOutputTab(int tab) { m_onlyTab = tab; }
    void SetErrorSink(Sink sink);

    // Answers for the next questions, in order; once used up, DefaultAnswer is given.
    void ScriptAnswers(const std::vector<bool>& answers);
    void SetDefaultAnswer(bool answer);

    void MessageBox(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    QStringList Messages() const;
    QStringList Questions() const;

protected:
    void OnAppended(int tab, const QString& text) override;
    void OnCleared(int tab) override;

private:
    void Emit(const Sink& sink, const QString& text) const;

    mutable std::mutex m_headlessMutex;
    Sink m_output;
    Sink m_error;
    std::deque<bool> m_answers;
    // Per tab: the tail of what the sink got since the tab was last cleared (kTabTail, as the
    // tab keeps) and how much of its start was cut; after a clear, until the next append, the
    // same of what it had got before.
    struct CPrinted {
        QString tail;
        qsizetype dropped = 0;
    };
    CPrinted m_printed[TabCount];
    CPrinted m_shownBefore[TabCount];
    bool m_defaultAnswer = false;
    int m_onlyTab = -1;
    QStringList m_messages;
    QStringList m_questions;
};
