#include "MonitorFrm/fonts/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace tarvik {

namespace {

const QString kProportionalGothic = QString::fromUtf8("ＭＳ Ｐゴシック");
const QString kFixedGothic = QString::fromUtf8("ＭＳ ゴシック");
const QString kVerdana = QStringLiteral("Verdana");

// Stand-ins, best first. Windows: the English names of the same faces, then
// the Japanese faces every Windows since 10 has (Yu Gothic UI, Meiryo) and
// those of its optional fonts (BIZ UD). Linux: the IPA fonts.
const QStringList kProportionalStandIns{
    QStringLiteral("MS PGothic"), QStringLiteral("Yu Gothic UI"),  QStringLiteral("Meiryo UI"),
    QStringLiteral("Meiryo"),     QStringLiteral("BIZ UDPGothic"), QStringLiteral("IPAPGothic"),
    QStringLiteral("IPAGothic")};
// Cells of one width first: the log view draws its text in a grid.
const QStringList kFixedStandIns{QStringLiteral("MS Gothic"), QStringLiteral("BIZ UDGothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("Yu Gothic UI"),
                                 QStringLiteral("Meiryo"),    QStringLiteral("IPAPGothic")};
const QStringList kVerdanaStandIns{QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")};

QFont MakeFont(const QString& family, int pixels, bool bold = false, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace

void InstallFontSubstitutions() {
    // The system font comes last: it is installed everywhere.
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont::insertSubstitutions(kProportionalGothic, kProportionalStandIns + QStringList{system});
    QFont::insertSubstitutions(kFixedGothic, kFixedStandIns + QStringList{system});
    QFont::insertSubstitutions(kVerdana, kVerdanaStandIns + QStringList{system});
}

QFont WindowFont() {
    return MakeFont(kProportionalGothic, 12);
}
QFont FixedFont() {
    QFont font = MakeFont(kFixedGothic, 16);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
QFont TitleFont() {
    return MakeFont(kVerdana, 29, true, true);
}
QFont VersionFont() {
    return MakeFont(kVerdana, 12, true);
}

}  // namespace tarvik
