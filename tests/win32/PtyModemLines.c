/*
 * Test-only LD_PRELOAD library: modem-control lines for pseudo-terminals.
 *
 * A pseudo-terminal refuses the TIOCM* ioctls (it has no modem lines). Wine
 * reads the modem lines on every WaitCommEvent and cancels the wait when it
 * cannot, so a Win32 program under Wine cannot wait for characters on a
 * pseudo-terminal mapped as a COM port. Preloaded into Wine, this library
 * answers TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC for pseudo-terminal
 * slaves that refuse them, from one modem word per device: DTR and RTS as last
 * set (both on at first), CTS, DSR and DCD always on, as from a partner that
 * is always ready. Every other ioctl, and every other device, goes to the
 * system unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

enum {
    PTY_SLAVE_MAJOR_FIRST = 136, /* UNIX98 pseudo-terminal slaves: majors 136 to 143 */
    PTY_SLAVE_MAJOR_LAST = 143,
    MAX_DEVICES = 64,
    OUTPUT_LINES = TIOCM_DTR | TIOCM_RTS,
    PARTNER_LINES = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR,
};

struct ModemWord {
    dev_t device;
    int lines;
};

static struct ModemWord words[MAX_DEVICES];
static int wordCount;
static pthread_mutex_t wordsLock = PTHREAD_MUTEX_INITIALIZER;

typedef int (*IoctlFunction)(int, unsigned long, ...);

static int SystemIoctl(int fd, unsigned long request, void* argument) {
    static IoctlFunction next;
    if (next == NULL) next = (IoctlFunction)dlsym(RTLD_NEXT, "ioctl");
    return next(fd, request, argument);
}

static int IsModemRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

static int IsPtySlave(int fd, dev_t* device) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return 0;
    const unsigned int deviceMajor = major(status.st_rdev);
    *device = status.st_rdev;
    return deviceMajor >= PTY_SLAVE_MAJOR_FIRST && deviceMajor <= PTY_SLAVE_MAJOR_LAST;
}

/* The modem word of a device, made on first use; NULL when the table is full. */
static struct ModemWord* WordOf(dev_t device) {
    for (int i = 0; i < wordCount; ++i)
        if (words[i].device == device) return &words[i];
    if (wordCount == MAX_DEVICES) return NULL;
    words[wordCount].device = device;
    words[wordCount].lines = OUTPUT_LINES;
    return &words[wordCount++];
}

static int AnswerModemRequest(dev_t device, unsigned long request, int* argument) {
    pthread_mutex_lock(&wordsLock);
    struct ModemWord* word = WordOf(device);
    int result = 0;
    if (word == NULL) {
        errno = ENOMEM;
        result = -1;
    } else if (request == TIOCMGET) {
        *argument = word->lines | PARTNER_LINES;
    } else if (request == TIOCMSET) {
        word->lines = *argument & OUTPUT_LINES;
    } else if (request == TIOCMBIS) {
        word->lines |= *argument & OUTPUT_LINES;
    } else {
        word->lines &= ~(*argument & OUTPUT_LINES);
    }
    pthread_mutex_unlock(&wordsLock);
    return result;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const int result = SystemIoctl(fd, request, argument);
    if (result != -1 || !IsModemRequest(request) || (errno != ENOTTY && errno != EINVAL))
        return result;
    const int systemErrno = errno;
    dev_t device;
    if (!IsPtySlave(fd, &device) || argument == NULL) {
        errno = systemErrno;
        return result;
    }
    return AnswerModemRequest(device, request, argument);
}
