/*
 * Opens an X connection of its own and sends faked motion and button requests over it, flushing
 * after each action because Xlib would otherwise keep them in its buffer.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace tarvik::bench {

struct XTestPointer::Connection {
    Display* display = nullptr;
};

XTestPointer::XTestPointer() : connection_(std::make_unique<Connection>()) {
    connection_->display = XOpenDisplay(nullptr);
    if (!connection_->display) throw std::runtime_error("cannot connect to the X display");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection_->display, &eventBase, &errorBase, &major, &minor)) {
        // The destructor does not run when the constructor throws, so the display is closed here.
        XCloseDisplay(connection_->display);
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

XTestPointer::~XTestPointer() {
    XCloseDisplay(connection_->display);
}

void XTestPointer::MoveTo(int x, int y) {
    // Screen -1 is the one the pointer is on; x and y count from its top left corner.
    XTestFakeMotionEvent(connection_->display, -1, x, y, CurrentTime);
    XFlush(connection_->display);
}

void XTestPointer::Click() {
    constexpr unsigned kLeftButton = 1;
    XTestFakeButtonEvent(connection_->display, kLeftButton, True, CurrentTime);
    XTestFakeButtonEvent(connection_->display, kLeftButton, False, CurrentTime);
    XFlush(connection_->display);
}

}  // namespace tarvik::bench
