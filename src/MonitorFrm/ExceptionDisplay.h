#pragma once

// The standard exception display: a modal box with the stop icon, captioned
// with the application title, that shows the exception's message.

#include <QString>
#include <exception>

class QWidget;

namespace tarvik {

class TDialogs;

// The message of an exception as the box shows it: the text of a
// std::exception (UTF-8) with "." appended when its last character sorts
// above "."; an exception of any other type gives an empty text.
QString ExceptionDisplayText(std::exception_ptr error);

void ShowException(TDialogs& dialogs, QWidget* parent, std::exception_ptr error);

}  // namespace tarvik
