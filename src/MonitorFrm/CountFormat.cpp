/*
 * Groups digits by how many remain: 1234567 gets a separator before i = 1 and i = 4, where 6 and 3
 * are left.
 */
#include "MonitorFrm/CountFormat.h"

namespace tarvik {

QString FormatCount(std::uint32_t count, const QLocale& regional) {
    QString separator = regional.groupSeparator();
    if (separator.isEmpty()) separator = QStringLiteral(",");
    const QString digits = QString::number(count);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace tarvik
