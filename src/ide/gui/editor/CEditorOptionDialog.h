#pragma once

#include <QColor>
#include <QDialog>

class CSettingsStore;
class QFontComboBox;
class QPushButton;
class QSpinBox;

// Edit > Option: the editor's font and its text and background colours, kept in the settings as
// FONTFACENAME, FONTSIZE (the font height in hexadecimal, negative for a character height) and
// FONTCOLORFOR / FONTCOLORBACK (0x00BBGGRR in hexadecimal).
class CEditorOptionDialog : public QDialog {
    Q_OBJECT
public:
    CEditorOptionDialog(const CSettingsStore& settings, QWidget* parent = nullptr);

    // Writes the choices into the store (the caller saves option.ini).
    void Store(CSettingsStore& settings) const;

    static QString ColourText(const QColor& colour);

private:
    void ChooseColour(QColor& colour, QPushButton* button);
    static void ShowColour(QPushButton* button, const QColor& colour);

    QFontComboBox* m_face;
    QSpinBox* m_height;
    QPushButton* m_textButton;
    QPushButton* m_backButton;
    QColor m_text;
    QColor m_back;
};
