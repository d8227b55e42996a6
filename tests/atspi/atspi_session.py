"""The processes behind the AT-SPI check, in a temporary folder.

A virtual X display, the accessibility bus, the far end of a serial line on
a pseudo-terminal (tarvik-farend) and a copy of the tarvik executable, whose
settings file and dosdevices links stay in that folder, never in the build
tree. Every process runs in a session of its own and is ended, with the
children it started, by Session.close.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time


class Skip(Exception):
    """A service outside the program could not start."""


class Failure(Exception):
    """The program did not do what assistive technology needs."""


def wait_until(what, predicate, seconds, seen=None):
    """Polls predicate until it gives a true value; seen() tells what was there instead."""
    deadline = time.monotonic() + seconds
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            instead = f"; found {seen()!r}" if seen else ""
            raise Failure(f"timed out after {seconds} s waiting for {what}{instead}")
        time.sleep(0.05)


def read_line(descriptor, seconds):
    """The first line written to descriptor, without its line feed; empty if none in time.

    Xvfb writes its display number and the line feed separately and gives
    up if the pipe is closed in between, so the whole line is read.
    """
    deadline = time.monotonic() + seconds
    line = b""
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([descriptor], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(descriptor, 64) if ready else b""
        if not chunk:
            return ""
        line += chunk
    return line.decode().strip()


class Session:
    """The X display, the accessibility bus, the far end and the program."""

    def __init__(self, tarvik, far_end, settings, missing_port):
        """settings: the text of Tarvik.ini; missing_port: a COM number whose link leads nowhere."""
        self.folder = tempfile.mkdtemp(prefix="tarvik-atspi-")
        self.processes = []
        # A desktop session's accessibility bus must not be used: the check's
        # own is found through its private session bus. pyatspi in this
        # process reads the variable too.
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        self.env = dict(os.environ)
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        # The accessibility bus puts its socket here, not in the user's folders.
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.executable = os.path.join(self.folder, "tarvik")
        shutil.copy2(tarvik, self.executable)
        self.far_end = far_end
        self.settings = os.path.join(self.folder, "Tarvik.ini")
        with open(self.settings, "w", newline="") as ini:
            ini.write(settings)
        os.mkdir(os.path.join(self.folder, "dosdevices"))
        os.symlink(os.path.join(self.folder, "no-such-device"),
                   os.path.join(self.folder, "dosdevices", f"com{missing_port}"))
        self.program = None

    def log_path(self, name):
        return os.path.join(self.folder, name + ".log")

    def start(self, name, arguments):
        with open(self.log_path(name), "wb") as log:
            process = subprocess.Popen(arguments, env=self.env, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def start_display(self):
        if not shutil.which("Xvfb"):
            raise Skip("Xvfb is not installed")
        reader, writer = os.pipe()
        # -noreset: an X server resets when its last client leaves, and
        # drops the clients that connect meanwhile; the accessibility bus
        # launcher is such a client that comes and goes just before tarvik.
        with open(self.log_path("Xvfb"), "wb") as log:
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", "-noreset"],
                env=self.env, stdout=log, stderr=subprocess.STDOUT, pass_fds=(writer,),
                start_new_session=True)
        self.processes.append(xvfb)
        os.close(writer)
        number = read_line(reader, 15)
        os.close(reader)
        if not number:
            raise Skip(f"Xvfb did not start within 15 s: {self.output('Xvfb')}")
        self.env["DISPLAY"] = ":" + number

    def start_accessibility_bus(self):
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.access(launcher, os.X_OK):
            raise Skip(f"{launcher} is missing (package at-spi2-core)")
        self.start("at-spi-bus-launcher", [launcher, "--launch-immediately"])
        try:
            wait_until("the accessibility bus", self.accessibility_bus_address, 15)
        except Failure as error:
            raise Skip(str(error)) from None

    def accessibility_bus_address(self):
        # Asked only once the launcher owns the name: a call before that
        # would have the session bus start a second launcher.
        owned = self.session_bus_call("org.freedesktop.DBus", "/",
                                      "org.freedesktop.DBus.NameHasOwner",
                                      "string:org.a11y.Bus")
        return owned == "boolean true" and self.session_bus_call(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")

    def session_bus_call(self, destination, path, method, *arguments):
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", f"--dest={destination}", path,
             method, *arguments],
            env=self.env, capture_output=True, text=True, timeout=5)
        return answer.returncode == 0 and answer.stdout.strip()

    def start_far_end(self, port):
        """The far end on COM<port>, sending its Japanese text once the port is opened."""
        self.start("tarvik-farend", [self.far_end, "--port", str(port), "--dir", self.folder,
                                     "--pattern", "text", "--rate", "2000"])
        link = os.path.join(self.folder, "dosdevices", f"com{port}")
        wait_until("the far end's dosdevices link", lambda: os.path.islink(link), 10)

    def start_program(self):
        self.env.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1",
                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.program = self.start("tarvik", [self.executable])

    def ended_with(self):
        """The program's exit status if it ends within a second, else None."""
        try:
            return self.program.wait(1) if self.program else None
        except subprocess.TimeoutExpired:
            return None

    def output(self, name):
        try:
            with open(self.log_path(name), "rb") as log:
                return log.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def close(self):
        """Ends every process this session started, with the children they started."""
        for process in reversed(self.processes):
            signal_group(process, signal.SIGTERM)
        deadline = time.monotonic() + 3
        for process in self.processes:
            try:
                process.wait(max(0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                signal_group(process, signal.SIGKILL)
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


def stop_on_signal(number, _frame):
    raise Failure(f"stopped by signal {number}, probably the time limit of atspi-check.sh")
