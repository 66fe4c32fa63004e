#pragma once

#include "isp/FlashThread.h"

#include <QTimer>
#include <QWidget>

class CKelvasparApp;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The four pages of the setting dialog. Their controls carry their control numbers as object
// names. The pages that send something hand it to CKelvasparApp and say so with `started`.

// "auto config": the steps of the automatic procedure.
class CAutoConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit CAutoConfigPage(const CAutoSwitches& switches, QWidget* parent = nullptr);
    CAutoSwitches Switches() const;

private:
    QCheckBox* m_erase;
    QCheckBox* m_blank;
    QCheckBox* m_write;
    QCheckBox* m_verify;
    QCheckBox* m_lock;
};

// "user define": a predefined or typed command sent as it stands ("+$read_mask" starts the
// mask read instead).
class CUserDefinePage : public QWidget {
    Q_OBJECT
public:
    CUserDefinePage(CKelvasparApp& app, QWidget* parent = nullptr);

signals:
    void started();

private:
    CKelvasparApp& m_app;
    QComboBox* m_commands;
    QLineEdit* m_command;
};

// "information block": the sixteen bytes as two rows of eight, read from and written to the
// chip. While a read runs, the page's timer 1 copies what the worker read into the rows.
class CReadIfPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    CReadIfPage(CKelvasparApp& app, const QString& row0000, const QString& row0008,
                QWidget* parent = nullptr);

signals:
    void started();

private:
    void Read();
    void Write();
    void CopyRows();

    CKelvasparApp& m_app;
    QLineEdit* m_row0000;
    QLineEdit* m_row0008;
    QTimer m_refreshTimer;
};

// "lock bit": the security level the Lock button writes.
class CLockBitPage : public QWidget {
    Q_OBJECT
public:
    explicit CLockBitPage(int level, QWidget* parent = nullptr);
    int Level() const;

private:
    QComboBox* m_levels;
};
