/*
 * Picks the layout for a log: dmText gets a TextLayout, every other mode a TokenLayout that is
 * handed the mode.
 */
#include "MonitorFrm/logview/LogLayout.h"

#include "MonitorFrm/logview/LogLayoutText.h"
#include "MonitorFrm/logview/LogLayoutTokens.h"

namespace tarvik {

std::unique_ptr<LogLayout> MakeLogLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns) {
    if (mode == dmText) return std::make_unique<TextLayout>(log, columns);
    return std::make_unique<TokenLayout>(log, mode, columns);
}

}  // namespace tarvik
