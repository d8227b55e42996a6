#pragma once

// Reads a sequence file: UTF-8 text (a BOM allowed), one step per line,
// lines whose first non-blank character is '#' are comments.

#include <stdexcept>
#include <string>
#include <string_view>

#include "run/Sequence.h"
#include "run/SequenceDefaults.h"

namespace tarvik::run {

// A line the parser cannot take. what() is "<line>行目: <reason>".
class SequenceError : public std::runtime_error {
  public:
    SequenceError(int line, const std::string& reason);
    int Line() const { return line_; }

  private:
    int line_;
};

// The steps of the whole text. Settings written before the first other step
// (port, line, cts, dsr, rts, dtr) shape the open and are not steps.
// Throws SequenceError for the first line it cannot take.
Sequence ParseSequence(std::string_view text, const SequenceDefaults& defaults);

}  // namespace tarvik::run
