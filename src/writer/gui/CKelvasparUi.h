#pragma once

#include "seam/CUserInterfaceCore.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>

class QWidget;

// The flash writer's surfaces: message boxes over the dialog, shown on the user-interface
// thread while the thread that asked (a worker, typically) waits for the answer. The way a
// message is presented can be replaced, so tests answer from a script instead of a modal box.
// Once shutting down, messages are only recorded, so a worker that ends while the dialog
// closes never waits for a box nobody will answer.
class CKelvasparUi : public CUserInterfaceCore {
    Q_OBJECT
public:
    using Presenter = std::function<void(const QString& text)>;
    using Asker = std::function<bool(const QString& text)>;

    CKelvasparUi();

    // The window message boxes are centred on.
    void SetParentWidget(QWidget* parent) { m_parent = parent; }
    // Both run on the user-interface thread; an empty function restores the modal box.
    void SetPresenter(Presenter presenter);
    void SetAsker(Asker asker);
    void SetShuttingDown() { m_shuttingDown = true; }

    void MessageBox(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    // Every message shown so far, in order.
    QStringList Messages() const;

signals:
    void messageShown(const QString& text);

private:
    void ShowModal(const QString& text);
    bool AskModal(const QString& text);

    QPointer<QWidget> m_parent;
    Presenter m_presenter;
    Asker m_asker;
    std::atomic<bool> m_shuttingDown{false};
    mutable std::mutex m_messagesMutex;
    QStringList m_messages;
};
