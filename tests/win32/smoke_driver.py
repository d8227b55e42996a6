#!/usr/bin/env python3
"""Far end of the Win32 serial-port smoke run.

Opens a pseudo-terminal, maps its slave as COM5 (and COM12, to reach the
device namespace) through Wine's port list (wine_ports.py), and another as
COM9, the device that goes away ("vanish": the driver closes it) and comes
back ("return": COM9's link is pointed at a third pseudo-terminal); runs the
given command (the smoke program under Wine) with the modem-lines library preloaded,
and answers the program's "DRIVER <request>" lines on the master side: it sends
the byte patterns the program expects and checks the pattern the program
writes. The patterns are those of CommPortSmoke.cpp.

usage: smoke_driver.py PRELOAD_LIBRARY -- COMMAND...
"""

import os
import subprocess
import sys

from pseudo_terminal import PseudoTerminal
from wine_ports import map_com_port_devices, point_com_link

RECEIVE_PATTERN = bytes(range(256))  # what the program reads
TRANSMIT_PATTERN = bytes(reversed(range(256)))  # what the program writes
FILLER = bytes([0x55] * 64)  # what the receive purge discards
MARKER = bytes([0xA5, 0x00, 0xFF, 0x5A])  # what follows each purge


class Driver:
    def __init__(self, far, vanishing):
        self.far = far
        self.vanishing = vanishing
        # Made now, so that it is another pseudo-terminal than the one that
        # goes away (a new one would take the freed number).
        self.successor = PseudoTerminal()
        self.failures = 0

    def check(self, condition, what, detail=""):
        print(("ok - driver: " if condition else "FAIL - driver: ") + what +
              ("" if condition or not detail else f" ({detail})"), flush=True)
        self.failures += 0 if condition else 1

    def answer(self, request):
        sends = {"send rx": RECEIVE_PATTERN, "send filler": FILLER, "send marker": MARKER}
        expectations = {
            "expect tx": (TRANSMIT_PATTERN, "the far end receives all 256 byte values written"),
            "expect marker": (MARKER, "the marker written after the transmit purge arrives"),
        }
        if request in sends:
            self.far.send(sends[request])
        elif request == "vanish":
            self.vanishing.close()
        elif request == "return":
            point_com_link("COM9", self.successor.device)
        elif request == "send rx again":
            self.successor.send(RECEIVE_PATTERN)
        elif request in expectations:
            expected, what = expectations[request]
            data = self.far.read(len(expected))
            self.check(data == expected, what, f"{len(data)} bytes: {data.hex(' ')}")
        else:
            self.check(False, f"unknown request {request!r}")


def main():
    preload = sys.argv[1]
    command = sys.argv[sys.argv.index("--") + 1:]
    far = PseudoTerminal()
    vanishing = PseudoTerminal()
    map_com_port_devices({"COM5": far.device, "COM12": far.device, "COM9": vanishing.device})
    environment = dict(os.environ, LD_PRELOAD=preload)
    driver = Driver(far, vanishing)
    passed_line = False
    with subprocess.Popen(command, stdout=subprocess.PIPE, env=environment, text=True) as program:
        for line in program.stdout:
            line = line.rstrip("\r\n")
            print(line, flush=True)
            passed_line = passed_line or line == "PASS"
            if line.startswith("DRIVER "):
                driver.answer(line[len("DRIVER "):])
    # Wine's server holds the pty slave as its controlling terminal: the master
    # stays open until it has ended, or closing it would hang it up.
    subprocess.run(["wineserver", "-w"], check=False)
    driver.check(program.returncode == 0 and passed_line, "the smoke program passes",
                 f"exit status {program.returncode}")
    extra = far.rest()
    driver.check(not extra, "nothing else was written", extra.hex(" "))
    print("win32 smoke: " + ("PASS" if driver.failures == 0 else "FAIL"), flush=True)
    return 0 if driver.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
