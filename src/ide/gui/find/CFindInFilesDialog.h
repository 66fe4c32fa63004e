#pragma once

#include "ide/CFindInFiles.h"
#include "ide/CFindInFilesProfile.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

// The "Find In Files" dialog: the three editable lists (search text, file patterns, folder) with
// their histories and the four options, all from the per-user profile; "Find" writes them back
// and accepts. Object names for tests and scripts: findWhat, fileTypes, inFolder, browseFolder,
// wholeWord, subFolders, matchCase, nextPane, findButton, cancelButton.
class CFindInFilesDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a folder, starting at `start`; empty when the user cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;

    // `proposedText`, when not empty, goes to the top of the search-text list and is selected.
    CFindInFilesDialog(CFindInFilesProfile profile, const QString& proposedText,
                       QWidget* parent = nullptr);

    // The search the fields and options describe.
    CFindInFiles::Request Request() const;
    // Replaces the folder chooser (by default a directory dialog "Choose Directory").
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    // "Find": saves the options and histories, then closes the dialog.
    void accept() override;

private:
    void BuildLayout();
    void Fill(const QString& proposedText);
    void ChooseFolder();
    static QString DefaultChooseFolder(QWidget* parent, const QString& start);

    CFindInFilesProfile m_profile;
    FolderChooser m_chooseFolder;
    QComboBox* m_findWhat = nullptr;
    QComboBox* m_fileTypes = nullptr;
    QComboBox* m_inFolder = nullptr;
    QToolButton* m_browse = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_subFolders = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_nextPane = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_cancel = nullptr;
};
