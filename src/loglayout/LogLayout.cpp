#include "loglayout/LogLayout.h"

#include "loglayout/LogLayoutText.h"
#include "loglayout/LogLayoutTokens.h"

namespace tarvik {

std::unique_ptr<LogLayout> MakeEmptyLogLayout(const ReceiveLog& log, TLogDisplayMode mode,
                                              int columns) {
    if (mode == dmText) return std::make_unique<TextLayout>(log, columns);
    return std::make_unique<TokenLayout>(log, mode, columns);
}

std::unique_ptr<LogLayout> MakeLogLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns) {
    auto layout = MakeEmptyLogLayout(log, mode, columns);
    layout->Extend();
    return layout;
}

}  // namespace tarvik
