#pragma once

// Text in the program's code page (CP932): what the port layer's errors
// carry and the window shows. A type of its own, so that a UTF-8 string can
// neither be stored as one nor joined to one without a conversion that says
// so; the two look alike as bytes and a mix-up would only show as garbled
// Japanese.

#include <string>
#include <utility>

namespace tarvik::comm {

class Cp932Text {
  public:
    Cp932Text() = default;

    // Bytes that are CP932 already: a system message of Windows, an ASCII
    // text, a conversion's result.
    static Cp932Text FromCp932(std::string bytes) { return Cp932Text(std::move(bytes)); }

    const std::string& Bytes() const { return bytes_; }
    bool Empty() const { return bytes_.empty(); }

    Cp932Text& operator+=(const Cp932Text& more) {
        bytes_ += more.bytes_;
        return *this;
    }
    friend Cp932Text operator+(Cp932Text text, const Cp932Text& more) {
        text += more;
        return text;
    }
    friend bool operator==(const Cp932Text&, const Cp932Text&) = default;

  private:
    explicit Cp932Text(std::string bytes) : bytes_(std::move(bytes)) {}

    std::string bytes_;
};

}  // namespace tarvik::comm
