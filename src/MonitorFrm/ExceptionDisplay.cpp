/*
 * Turns an exception into its message and shows it through the dialogs as an error box.
 */
#include "MonitorFrm/ExceptionDisplay.h"

#include <stdexcept>

#include "MonitorFrm/Dialogs.h"

namespace tarvik {

namespace {

QString MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

QString ExceptionDisplayText(std::exception_ptr error) {
    QString text = MessageOf(error);
    // "failed" becomes "failed.", while "failed." and "(5)" stay, as neither "." nor ")" sorts
    // above ".". back() needs a character, hence the empty check first.
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    return text;
}

void ShowException(TDialogs& dialogs, QWidget* parent, std::exception_ptr error) {
    dialogs.ShowMessage(parent, MessageKind::Error, ExceptionDisplayText(error));
}

}  // namespace tarvik
