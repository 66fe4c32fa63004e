#pragma once

#include "seam/CHeadlessUi.h"

#include <functional>
#include <mutex>

// The user interface of a DAP session: what the IDE would show in its BUILD and DEBUG tabs and in
// message boxes goes to the client as text (the callback runs on the thread that printed);
// questions are answered Yes, as in an unattended batch run; changes of the debugger status pane
// and of the title (a session starts or ends) are reported to the adapter. Nothing is written to
// standard output, which carries the protocol.
class CDapUi : public CHeadlessUi {
public:
    enum class Stream { Build, Debug, Message };
    using Output = std::function<void(Stream stream, const QString& text)>;
    using Change = std::function<void(const QString& text)>;

    CDapUi();
    // Set before the application is created; called on any thread, under the user interface's
    // lock: they must not call back into it.
    void SetOutput(Output output) { m_output = std::move(output); }
    // The status and title callbacks may be changed while workers run (the adapter drops them
    // before it goes): a change waits for a call in progress, and no call starts after it.
    void SetStatusChanged(Change changed);
    void SetTitleChanged(Change changed);

protected:
    void OnAppended(int tab, const QString& text) override;
    void OnDebugStatusChanged(const QString& text) override;
    void OnTitleChanged(const QString& text) override;

private:
    Output m_output;
    std::mutex m_changeMutex;  // guards the two callbacks below
    Change m_statusChanged;
    Change m_titleChanged;
    int m_tab = TabBuild;  // the tab being appended to, for the output sink
};
