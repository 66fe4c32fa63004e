/*
 * Lets the user pick the editor's font, pixel height and two colours, starting from the stored
 * settings. The constructor fills the controls from the settings, with the colours kept in m_text
 * and m_back because the buttons merely display them. A click on a colour button goes through
 * ChooseColour, which updates the member and has ShowColour repaint the button. Nothing reaches
 * the settings until Store is called, so a cancelled dialog changes nothing unless its caller
 * calls Store anyway.
 */
#include "ide/gui/editor/CEditorOptionDialog.h"

#include "host/NumberText.h"
#include "ide/gui/editor/EditorFontSetting.h"
#include "settings/CSettingsStore.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>


namespace {

// The reverse of ColourText: red is the lowest byte, so a parsed value of 0xFF8000 gives red 0,
// green 0x80 and blue 0xFF. Bits above the lower 24 are ignored, and blank text gives `otherwise`.
QColor FromSetting(const QString& text, const QColor& otherwise)
{
    if (text.trimmed().isEmpty()) {
        return otherwise;
    }
    const std::uint32_t value = NumberText::ParseHex(text);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

CEditorOptionDialog::CEditorOptionDialog(const CSettingsStore& settings, QWidget* parent)
    : QDialog(parent),
      m_face(new QFontComboBox(this)),
      m_height(new QSpinBox(this)),
      m_textButton(new QPushButton(this)),
      m_backButton(new QPushButton(this)),
      m_text(FromSetting(settings.m_FONTCOLORFOR, Qt::black)),
      m_back(FromSetting(settings.m_FONTCOLORBACK, Qt::white))
{
    setObjectName(QStringLiteral("editorOptionDialog"));
    setWindowTitle(tr("Option"));
    m_face->setObjectName(QStringLiteral("fontFace"));
    m_height->setObjectName(QStringLiteral("fontHeight"));
    m_textButton->setObjectName(QStringLiteral("textColour"));
    m_backButton->setObjectName(QStringLiteral("backgroundColour"));
    m_face->setFontFilters(QFontComboBox::MonospacedFonts);
    // Chosen from the list only: typed text would be stored as a face that does not exist.
    m_face->setEditable(false);
    m_face->setCurrentFont(QFont(EditorFontSetting::Face(settings.m_FONTFACENAME)));
    // The range comes before the value: a spin box clamps to its current range, and Qt's default
    // of 0 to 99 would cut a larger height.
    m_height->setRange(EditorFontSetting::kMinPixelHeight, EditorFontSetting::kMaxPixelHeight);
    m_height->setSuffix(tr(" px"));
    m_height->setValue(EditorFontSetting::PixelHeight(settings.m_FONTSIZE));
    ShowColour(m_textButton, m_text);
    ShowColour(m_backButton, m_back);

    auto* form = new QFormLayout;
    form->addRow(tr("&Font:"), m_face);
    form->addRow(tr("&Height:"), m_height);
    form->addRow(tr("&Text colour:"), m_textButton);
    form->addRow(tr("&Background colour:"), m_backButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_textButton, &QPushButton::clicked, this,
            [this] { ChooseColour(m_text, m_textButton); });
    connect(m_backButton, &QPushButton::clicked, this,
            [this] { ChooseColour(m_back, m_backButton); });
}

// Red 0x12, green 0x34 and blue 0x56 give "563412". There is no padding, so pure red is "ff" and
// black is "0"; alpha is dropped.
QString CEditorOptionDialog::ColourText(const QColor& colour)
{
    const unsigned value = static_cast<unsigned>(colour.red()) |
                           (static_cast<unsigned>(colour.green()) << 8) |
                           (static_cast<unsigned>(colour.blue()) << 16);
    return QString::number(value, 16);
}

// Writes all four settings, changed or not. A colour setting that was empty becomes explicit, for
// example "0" for the default black.
void CEditorOptionDialog::Store(CSettingsStore& settings) const
{
    settings.m_FONTFACENAME = m_face->currentFont().family();
    settings.m_FONTSIZE = EditorFontSetting::HeightText(m_height->value());
    settings.m_FONTCOLORFOR = ColourText(m_text);
    settings.m_FONTCOLORBACK = ColourText(m_back);
}

void CEditorOptionDialog::ChooseColour(QColor& colour, QPushButton* button)
{
    const QColor chosen = QColorDialog::getColor(colour, this);
    // A cancelled colour dialog returns an invalid colour; the earlier choice then stays.
    if (chosen.isValid()) {
        colour = chosen;
        ShowColour(button, colour);
    }
}

void CEditorOptionDialog::ShowColour(QPushButton* button, const QColor& colour)
{
    button->setText(colour.name());
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    // Keeps the colour's name readable on its own button: navy (0, 0, 128) has lightness 64 and
    // gets white text.
    palette.setColor(QPalette::ButtonText, colour.lightness() < 128 ? Qt::white : Qt::black);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
}
