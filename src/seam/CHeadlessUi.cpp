/*
 * Stands in for a user interface with no window: text appended to a tab goes to the output sink,
 * while message boxes and questions go to the error sink and are kept in lists. Yes/no questions
 * are answered from a scripted queue, then by a default. Appending and clearing share a per-tab
 * record, so text shown again after a clear is not printed twice. The public methods take one
 * mutex, and sinks run while it is held, so a sink cannot be swapped during a call.
 */
#include "seam/CHeadlessUi.h"

#include <cstdio>
#include <utility>

namespace {

void WriteTo(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // Flushed on each call, so a reader on a pipe sees the text at once.
    std::fflush(stream);
}

// Message boxes and questions kept for a caller to read: the latest ones only, so that a session
// that runs for days holds a bounded list.
void KeepLatest(QStringList& list)
{
    constexpr qsizetype kKept = 1000;
    if (list.size() > kKept) {
        list.remove(0, list.size() - kKept);
    }
}

}  // namespace

CHeadlessUi::CHeadlessUi()
    : m_output([](const QString& text) { WriteTo(stdout, text); }),
      m_error([](const QString& text) { WriteTo(stderr, text); })
{}

void CHeadlessUi::SetOutputSink(Sink sink)
{
    std::lock_guard lock(m_headlessMutex);
    m_output = std::move(sink);
}

void CHeadlessUi::SetErrorSink(Sink sink)
{
    std::lock_guard lock(m_headlessMutex);
    m_error = std::move(sink);
}

void CHeadlessUi::ScriptAnswers(const std::vector<bool>& answers)
{
    // Replaces answers still waiting from an earlier script.
    std::lock_guard lock(m_headlessMutex);
    m_answers.assign(answers.begin(), answers.end());
}

void CHeadlessUi::SetDefaultAnswer(bool answer)
{
    std::lock_guard lock(m_headlessMutex);
    m_defaultAnswer = answer;
}

void CHeadlessUi::Emit(const Sink& sink, const QString& text) const
{
    // An empty sink discards the text.
    if (sink) {
        sink(text);
    }
}

void CHeadlessUi::OnAppended(int tab, const QString& text)
{
    std::lock_guard lock(m_headlessMutex);
    if (tab < 0 || tab >= TabCount) {
        Emit(m_output, text);
        return;
    }
    CPrinted& printed = m_printed[tab];
    printed.tail += text;
    printed.dropped += KeepTail(printed.tail);
    // Output of other tabs is recorded above but not emitted.
    if (m_onlyTab >= 0 && tab != m_onlyTab) {
        return;
    }
    // The same text shown again, and more: of a long text only its tail was kept to compare.
    const CPrinted before = std::exchange(m_shownBefore[tab], CPrinted());
    const qsizetype shown = before.dropped + before.tail.size();
    // After "abc" and a clear, appending "abcd" emits only "d". The exchange above empties the
    // record, so only the first append after a clear is compared.
    if (!before.tail.isEmpty() && text.size() >= shown &&
        QStringView(text).sliced(before.dropped, before.tail.size()) == before.tail) {
        Emit(m_output, text.mid(shown));
        return;
    }
    Emit(m_output, text);
}

void CHeadlessUi::OnCleared(int tab)
{
    std::lock_guard lock(m_headlessMutex);
    if (tab >= 0 && tab < TabCount) {
        // A second clear with nothing appended in between leaves an empty record, so the next text
        // is emitted in full.
        m_shownBefore[tab] = std::exchange(m_printed[tab], CPrinted());
    }
}

void CHeadlessUi::MessageBox(const QString& text)
{
    std::lock_guard lock(m_headlessMutex);
    m_messages << text;
    KeepLatest(m_messages);
    Emit(m_error, text.endsWith(u'\n') ? text : text + u'\n');
}

bool CHeadlessUi::AskYesNo(const QString& text)
{
    std::lock_guard lock(m_headlessMutex);
    m_questions << text;
    KeepLatest(m_questions);
    bool answer = m_defaultAnswer;
    // With one scripted answer, the second question already gets the default.
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    Emit(m_error, text + (answer ? QStringLiteral(" -> yes\n") : QStringLiteral(" -> no\n")));
    return answer;
}

QStringList CHeadlessUi::Messages() const
{
    std::lock_guard lock(m_headlessMutex);
    return m_messages;
}

QStringList CHeadlessUi::Questions() const
{
    std::lock_guard lock(m_headlessMutex);
    return m_questions;
}
