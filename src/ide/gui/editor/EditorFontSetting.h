#pragma once

#include <QFont>
#include <QString>

// The editor font as option.ini keeps it: FONTFACENAME, and FONTSIZE, a font height in
// hexadecimal that is negative for a character height (as font dialogs write it; "fffffff3" is a
// 13-pixel character). Both the Option dialog and the source views read it here, so what the
// dialog shows is what the views draw. A value that cannot be used here (a face this machine does
// not have, a height out of range or not a number) reads as the default.
namespace EditorFontSetting {

constexpr int kMinPixelHeight = 6;
constexpr int kMaxPixelHeight = 72;
constexpr int kDefaultPixelHeight = 13;

// The stored face when the machine has it, else the default fixed-pitch face.
QString Face(const QString& stored);
// The stored height in pixels, else kDefaultPixelHeight.
int PixelHeight(const QString& stored);
// FONTSIZE for a character height in pixels.
QString HeightText(int pixelHeight);
// The font of the views. Its size is in points for the given vertical resolution, since the
// editor's styles take a point size and would draw a pixel-sized font at a few pixels.
QFont Font(const QString& face, const QString& size, double dotsPerInch);

}  // namespace EditorFontSetting
