#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// How the workspace dialogs are run and how files and directories are chosen. Empty hooks use
// the modal dialog's own loop and Qt's file dialogs; tests fill the dialog in and accept it
// without a nested event loop, and answer the choosers themselves. User-interface thread.
struct WorkspaceDialogHooks {
    // Runs a dialog to its end; returns QDialog::Accepted or QDialog::Rejected.
    std::function<int(QDialog& dialog)> exec;
    // A file to open; `selectedFilter` carries the filter chosen last in and the one chosen out.
    // Empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& directory,
                          const QString& filter, QString* selectedFilter)>
        openFile;
    std::function<QStringList(QWidget* parent, const QString& caption, const QString& directory,
                              const QString& filter)>
        openFiles;
    std::function<QString(QWidget* parent, const QString& caption, const QString& directory)>
        chooseDirectory;

    int Exec(QDialog& dialog) const;
    QString OpenFile(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter = nullptr) const;
    QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& directory,
                          const QString& filter) const;
    QString ChooseDirectory(QWidget* parent, const QString& caption,
                            const QString& directory) const;
};

// A filter of the form "Name(*.EXT)|*.EXT|...|" as the dialogs give it, in Qt's form: one entry
// per pair, each pattern also in lower case (this host's names are case-sensitive), and "*.*"
// as "*" so names without an extension are listed too.
QString QtFileFilter(const QString& pairs);
