"""The far end of a serial line on a pseudo-terminal, for the script tests:
the script holds the master, the program under test opens the slave by its
name. Every read waits on the master with one time limit, never for a fixed
time."""

import fcntl
import os
import select
import struct
import termios
import time
from pathlib import Path

PATIENCE_SECONDS = 60  # reached only when something has gone wrong
END_MARKER = b"\xa5\x5a<end>\x5a\xa5"


class PseudoTerminal:
    def __init__(self):
        # The slave stays open here too, so the master never sees a hang-up.
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        # A Windows port starts without XON/XOFF; Wine reads the mode from the
        # tty, and Linux starts a tty with it, which would take 0x11 and 0x13
        # from the line as flow control.
        attributes = termios.tcgetattr(self.slave)
        attributes[0] &= ~(termios.IXON | termios.IXOFF)
        termios.tcsetattr(self.slave, termios.TCSANOW, attributes)

    def close(self):
        """The device goes away: both ends close, and the slave's node goes
        with them once no program holds it any more."""
        os.close(self.master)
        os.close(self.slave)

    def send(self, data):
        os.write(self.master, data)

    def read(self, count, timeout=PATIENCE_SECONDS):
        """What the far end receives: `count` bytes, or fewer once `timeout` has passed."""
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                break
            data += os.read(self.master, count - len(data))
        return data

    def rest(self):
        """What the program wrote that has not been read yet, once it has
        stopped writing: a marker written on the slave after it comes last,
        so everything before the marker is the rest."""
        os.write(self.slave, END_MARKER)
        data = b""
        while not data.endswith(END_MARKER):
            more = self.read(1)
            if not more:
                raise TimeoutError("the end marker written on the slave did not arrive")
            data += more
        return data[:-len(END_MARKER)]

    def unread_by_program(self):
        """Bytes sent to the program that it has not read yet."""
        # The kernel hands bytes written to the master to the slave a moment
        # later, from a worker; until then FIONREAD does not count them. A
        # poll of the slave that finds nothing to read waits for that hand-over.
        select.select([self.slave], [], [], 0)
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0" * 4))[0]

    def opened_by_other_process(self):
        """Whether a process other than this script has the slave open (after
        close(), whether one still holds the slave whose node has gone)."""
        own = os.getpid()
        names = {self.device, self.device + " (deleted)"}
        for fd_folder in Path("/proc").glob("[0-9]*/fd"):
            if fd_folder.parent.name == str(own):
                continue
            try:
                if any(os.readlink(fd) in names for fd in fd_folder.iterdir()):
                    return True
            except OSError:
                continue
        return False

    def raw(self):
        """Whether the program has switched the line's terminal processing off."""
        lflag = termios.tcgetattr(self.slave)[3]
        return not lflag & (termios.ICANON | termios.ECHO)
