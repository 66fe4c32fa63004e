#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What to look for and what to put in its place, as the find and replace dialog and the repeat
// keys use it.
struct SearchRequest {
    QString text;
    QString replacement;
    bool matchCase = false;
    bool wholeWord = false;
    bool forward = true;
};

// The modeless Find and Replace dialog of the source documents. It only gathers the request:
// the document area carries it out on the active document and reports the outcome back.
class CFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFindReplaceDialog(QWidget* parent = nullptr);

    // Find shows the search part only; Replace adds the replacement and its buttons.
    void ShowFor(bool replace, const QString& initialText);
    SearchRequest Request() const;
    void SetOutcome(const QString& text);

signals:
    void FindNext();
    void ReplaceOne();
    void ReplaceAll();

private:
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
    QLabel* m_outcome;
};
