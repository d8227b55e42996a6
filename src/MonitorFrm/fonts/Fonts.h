#pragma once

// The faces of the window and of the log view. The faces named are Windows
// fonts; where one is missing (on Linux, or on a Windows without the Japanese
// supplemental fonts) the first installed of its stand-ins is used, faces
// with Japanese glyph shapes before the system font, so that Japanese text
// never falls back to a font with Chinese glyph shapes or one without digits.

#include <QFont>

namespace tarvik {

// Makes the stand-ins known; called once there is a QGuiApplication.
void InstallFontSubstitutions();

QFont WindowFont();   // "ＭＳ Ｐゴシック", 12 pixels
QFont FixedFont();    // "ＭＳ ゴシック", 16 pixels: the log view and the send line
QFont TitleFont();    // "Verdana", 29 pixels, bold italic
QFont VersionFont();  // "Verdana", 12 pixels, bold

}  // namespace tarvik
