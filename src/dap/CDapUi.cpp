/*
 * Passes the IDE's text to the client as streams. OnAppended notes the tab before the base class
 * handles the text, because the output sink picks the stream from m_tab and drops text of other
 * tabs. The status and title callbacks run with m_changeMutex held, so they must not call the two
 * setters, which lock it again.
 */
#include "dap/CDapUi.h"

CDapUi::CDapUi()
{
    SetDefaultAnswer(true);
    SetOutputSink([this](const QString& text) {
        if (m_output && (m_tab == TabBuild || m_tab == TabDebug)) {
            m_output(m_tab == TabBuild ? Stream::Build : Stream::Debug, text);
        }
    });
    SetErrorSink([this](const QString& text) {
        if (m_output) {
            m_output(Stream::Message, text);
        }
    });
}

void CDapUi::OnAppended(int tab, const QString& text)
{
    m_tab = tab;
    CHeadlessUi::OnAppended(tab, text);
}

void CDapUi::SetStatusChanged(Change changed)
{
    std::lock_guard lock(m_changeMutex);
    m_statusChanged = std::move(changed);
}

void CDapUi::SetTitleChanged(Change changed)
{
    std::lock_guard lock(m_changeMutex);
    m_titleChanged = std::move(changed);
}

void CDapUi::OnDebugStatusChanged(const QString& text)
{
    std::lock_guard lock(m_changeMutex);
    if (m_statusChanged) {
        m_statusChanged(text);
    }
}

void CDapUi::OnTitleChanged(const QString& text)
{
    std::lock_guard lock(m_changeMutex);
    if (m_titleChanged) {
        m_titleChanged(text);
    }
}
