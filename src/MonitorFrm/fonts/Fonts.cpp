#include "MonitorFrm/Fonts.h"

#include <QStringList>

namespace tarvik {

namespace {

const QString kProportionalGothic = QString::fromUtf8("ＭＳ Ｐゴシック");
const QString kFixedGothic = QString::fromUtf8("ＭＳ ゴシック");
const QString kVerdana = QStringLiteral("Verdana");

QFont MakeFont(const QString& family, int pixels, bool bold = false, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace

void InstallFontSubstitutions() {
#ifdef Q_OS_WIN
    // Windows has the faces the window names; a substitute would only hide them.
#else
    QFont::insertSubstitutions(kProportionalGothic, QStringList{QStringLiteral("IPAPGothic"),
                                                                QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(
        kFixedGothic, QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(
        kVerdana, QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
#endif
}

QFont WindowFont() {
    return MakeFont(kProportionalGothic, 12);
}
QFont FixedFont() {
    return MakeFont(kFixedGothic, 16);
}
QFont TitleFont() {
    return MakeFont(kVerdana, 29, true, true);
}
QFont VersionFont() {
    return MakeFont(kVerdana, 12, true);
}

}  // namespace tarvik
