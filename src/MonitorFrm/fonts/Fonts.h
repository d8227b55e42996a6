#pragma once

// The window's fonts. The faces it names are Windows fonts; elsewhere each is
// mapped to an installed face that looks alike, so that Japanese text never
// falls back to a font with Chinese glyph shapes.

#include <QFont>

namespace tarvik {

void InstallFontSubstitutions();

QFont WindowFont();   // "ＭＳ Ｐゴシック", 12 pixels
QFont FixedFont();    // "ＭＳ ゴシック", 16 pixels
QFont TitleFont();    // "Verdana", 29 pixels, bold italic
QFont VersionFont();  // "Verdana", 12 pixels, bold

}  // namespace tarvik
