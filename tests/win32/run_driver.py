#!/usr/bin/env python3
"""Far end of tarvik-run.exe's run under Wine: a Hayes-style modem.

Opens a pseudo-terminal, maps its slave as COM9 through Wine's port list
(wine_ports.py), runs the given command (tarvik-run.exe with the AT-modem
example) with the modem-lines library preloaded, and answers each command
line ending in CR as a modem with echo on: the command echoed, then
"\\r\\nOK\\r\\n" for AT and ATI (ATI with a model line first) and
"\\r\\nERROR\\r\\n" for anything else. Passes when the program exits 0.

usage: run_driver.py PRELOAD_LIBRARY -- COMMAND...
"""

import os
import select
import subprocess
import sys
import threading

from pseudo_terminal import PseudoTerminal
from wine_ports import map_com_ports


def reply(command):
    if command == b"AT":
        return b"\r\nOK\r\n"
    if command == b"ATI":
        return b"\r\nTarvik test modem\r\n\r\nOK\r\n"
    return b"\r\nERROR\r\n"


def answer(master, stop):
    pending = b""
    while not stop.is_set():
        if not select.select([master], [], [], 0.1)[0]:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            continue
        pending += data
        os.write(master, data)  # echo
        while b"\r" in pending:
            command, pending = pending.split(b"\r", 1)
            os.write(master, reply(command.strip(b"\n")))


def main():
    preload = sys.argv[1]
    command = sys.argv[sys.argv.index("--") + 1:]
    line = PseudoTerminal()
    map_com_ports(["COM9"], line.device)
    stop = threading.Event()
    modem = threading.Thread(target=answer, args=(line.master, stop), daemon=True)
    modem.start()
    environment = dict(os.environ, LD_PRELOAD=preload)
    result = subprocess.run(command, env=environment, check=False)
    # Wine's server holds the pty slave as its controlling terminal: the master
    # stays open until it has ended, or closing it would hang it up.
    subprocess.run(["wineserver", "-w"], check=False)
    stop.set()
    modem.join()
    passed = result.returncode == 0
    print("tarvik-run.exe under Wine: " + ("PASS" if passed else
                                            f"FAIL (exit status {result.returncode})"), flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
