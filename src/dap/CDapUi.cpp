/*
 * Sorts the text of the base class's two sinks into the Build, Debug and Message streams and
 * passes status and title changes on; an unset callback drops its text.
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
    // Stored before the base call because the output sink picks its stream by m_tab.
    m_tab = tab;
    CHeadlessUi::OnAppended(tab, text);
}

void CDapUi::OnDebugStatusChanged(const QString& text)
{
    if (m_statusChanged) {
        m_statusChanged(text);
    }
}

void CDapUi::OnTitleChanged(const QString& text)
{
    if (m_titleChanged) {
        m_titleChanged(text);
    }
}
