"""COM ports of a Wine prefix mapped to Unix devices through Wine's own port
list (HKLM\\Software\\Wine\\Ports). Wine's mount manager reads it when the
prefix starts: it makes the dosdevices/comN links and registers the names
with the system, so that a port opens and QueryDosDevice knows it, as on
Windows. WINEPREFIX must be set."""

import subprocess


def map_com_ports(names, device):
    for name in names:
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", name, "/d",
                        device, "/f"], check=True, stdout=subprocess.DEVNULL)
    # The mount manager reads the list when the prefix starts again.
    subprocess.run(["wineserver", "-k"], check=False)
    subprocess.run(["wineserver", "-w"], check=False)
