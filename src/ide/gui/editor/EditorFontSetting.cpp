#include "ide/gui/editor/EditorFontSetting.h"

#include "host/NumberText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace EditorFontSetting {

QString Face(const QString& stored)
{
    const QString face = stored.trimmed();
    // The list the font chooser offers, with the system's aliases such as "Monospace".
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive)) {
        return face;
    }
    // The face the system's fixed font resolves to (its name may be an alias such as
    // "monospace" that no font list shows).
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

int PixelHeight(const QString& stored)
{
    const QString text = stored.trimmed();
    QStringView digits(text);
    if (digits.startsWith(u'-')) {
        digits = digits.mid(1);
    }
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.mid(2);
    }
    bool isNumber = !digits.isEmpty();
    for (QChar c : digits) {
        isNumber = isNumber && NumberText::HexDigitValue(c) >= 0;
    }
    if (!isNumber || digits.size() > 8) {
        return kDefaultPixelHeight;
    }
    const auto height =
        std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(NumberText::ParseHex(text))));
    if (height < kMinPixelHeight || height > kMaxPixelHeight) {
        return kDefaultPixelHeight;
    }
    return static_cast<int>(height);
}

QString HeightText(int pixelHeight)
{
    // A character height: negative, as a 32-bit two's complement.
    return QString::number(static_cast<std::uint32_t>(-pixelHeight), 16);
}

QFont Font(const QString& face, const QString& size, double dotsPerInch)
{
    QFont font(Face(face));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    const double dpi = dotsPerInch > 0 ? dotsPerInch : 96.0;
    font.setPointSizeF(PixelHeight(size) * 72.0 / dpi);
    return font;
}

}  // namespace EditorFontSetting
