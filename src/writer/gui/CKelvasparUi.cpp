/*
 * Brings messages and yes/no questions to the user-interface thread and hands them to the
 * replacement function if one is set, else to a modal box. Messages are recorded before they are
 * shown; questions are not recorded.
 */
#include "writer/gui/CKelvasparUi.h"

#include <QMessageBox>

namespace {

const QString kCaption = QStringLiteral("Kelvaspar");

}  // namespace

CKelvasparUi::CKelvasparUi() = default;

void CKelvasparUi::SetPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
}

void CKelvasparUi::SetAsker(Asker asker)
{
    m_asker = std::move(asker);
}

void CKelvasparUi::MessageBox(const QString& text)
{
    {
        // The lock ends with this block: held while the box is up, it would block a call to
        // Messages from the user-interface thread.
        std::lock_guard lock(m_messagesMutex);
        m_messages.append(text);
    }
    if (m_shuttingDown) {
        return;
    }
    RunOnUserInterfaceThread([this, &text] {
        emit messageShown(text);
        // Checked again because shutdown may begin while the call waits for its turn, or in a slot
        // of messageShown.
        if (m_shuttingDown) {
            return;
        }
        if (m_presenter) {
            m_presenter(text);
        } else {
            ShowModal(text);
        }
    });
}

bool CKelvasparUi::AskYesNo(const QString& text)
{
    if (m_shuttingDown) {
        return false;
    }
    bool answer = false;
    // text and answer are captured by reference, so the lambda has to finish before this method
    // returns.
    RunOnUserInterfaceThread(
        [this, &text, &answer] { answer = m_asker ? m_asker(text) : AskModal(text); });
    return answer;
}

QStringList CKelvasparUi::Messages() const
{
    std::lock_guard lock(m_messagesMutex);
    return m_messages;
}

void CKelvasparUi::ShowModal(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kCaption, text, QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

bool CKelvasparUi::AskModal(const QString& text)
{
    QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Closing the box in any way other than Yes counts as no.
    return box.exec() == QMessageBox::Yes;
}
