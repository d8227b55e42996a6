#pragma once

// The mouse of the X display, driven through the server's test extension:
// the server itself moves the pointer and presses the button, so the window
// gets the same events as from a real mouse. One thread uses one pointer.

#include <memory>

namespace tarvik::bench {

class XTestPointer {
  public:
    // Connects to $DISPLAY; throws when there is no display or no test extension.
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    void MoveTo(int x, int y);
    // Presses and releases the left button where the pointer is, and sends
    // both to the server at once.
    void Click();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tarvik::bench
