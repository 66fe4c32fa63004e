#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

// "Add New file to Project": asks for the name of a file to create in the target project's
// directory. OK with a name hands it to `add`; OK without one does nothing.
class CAddNewFileDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Add New file to Project");

    explicit CAddNewFileDialog(std::function<void(const QString& fileName)> add,
                               QWidget* parent = nullptr);

    void accept() override;

private:
    std::function<void(const QString& fileName)> m_add;
    QLineEdit* m_fileName;
};
