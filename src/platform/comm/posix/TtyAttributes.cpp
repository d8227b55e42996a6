// The termios2 ioctls live alone in this file: <asm/termbits.h> and
// <termios.h> define the same names differently and cannot meet in one
// translation unit.
#include "platform/comm/posix/TtyAttributes.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace tarvik::comm::posix {

// Both copies below move NCCS bytes to or from an array of kControlCharCount, so a mismatch has to
// stop the build.
static_assert(NCCS == kControlCharCount);

namespace {
// The output speed code sits in CBAUD and the input one in the same bits shifted up by IBSHIFT.
constexpr std::uint32_t kSpeedBits = CBAUD | (CBAUD << IBSHIFT);
}

int ReadTtyAttributes(int fd, TtyAttributes& attributes) {
    termios2 raw{};
    if (ioctl(fd, TCGETS2, &raw) != 0) return errno;
    attributes.inputFlags = raw.c_iflag;
    attributes.outputFlags = raw.c_oflag;
    // Without the speed codes, 9600 set as B9600 and 9600 set through BOTHER give equal
    // attributes.
    attributes.controlFlags = raw.c_cflag & ~kSpeedBits;
    attributes.localFlags = raw.c_lflag;
    attributes.lineDiscipline = raw.c_line;
    std::copy_n(raw.c_cc, NCCS, attributes.controlChars.begin());
    attributes.inputSpeed = raw.c_ispeed;
    attributes.outputSpeed = raw.c_ospeed;
    return 0;
}

int WriteTtyAttributes(int fd, const TtyAttributes& attributes) {
    termios2 raw{};
    raw.c_iflag = attributes.inputFlags;
    raw.c_oflag = attributes.outputFlags;
    // BOTHER in both positions makes the kernel take the numeric speeds below; with the input code
    // left at zero, input would follow the output speed.
    raw.c_cflag = (attributes.controlFlags & ~kSpeedBits) | BOTHER | (BOTHER << IBSHIFT);
    raw.c_lflag = attributes.localFlags;
    raw.c_line = attributes.lineDiscipline;
    std::copy_n(attributes.controlChars.begin(), NCCS, raw.c_cc);
    raw.c_ispeed = attributes.inputSpeed;
    raw.c_ospeed = attributes.outputSpeed;
    // TCSETS2 takes effect at once, neither draining output nor discarding input.
    return ioctl(fd, TCSETS2, &raw) == 0 ? 0 : errno;
}

}  // namespace tarvik::comm::posix
