#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

namespace tarvik {

// A byte count as the number pattern "###,###,###,##0" shows it: decimal
// digits, at least one, grouped by three from the right with the thousands
// separator of the user's regional settings ("," where there is none).
QString FormatCount(std::uint32_t count, const QLocale& regional = QLocale::system());

}  // namespace tarvik
