"""COM ports of a Wine prefix mapped to Unix devices through Wine's own port
list (HKLM\\Software\\Wine\\Ports). Wine's mount manager reads it when the
prefix starts: it makes the dosdevices/comN links and registers the names
with the system, so that a port opens and QueryDosDevice knows it, as on
Windows. WINEPREFIX must be set."""

import os
import subprocess


def map_com_ports(names, device):
    map_com_port_devices({name: device for name in names})


def map_com_port_devices(devices):
    """Maps each COM port name of `devices` to its device."""
    for name, device in devices.items():
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", name, "/d",
                        device, "/f"], check=True, stdout=subprocess.DEVNULL)
    # The mount manager reads the list when the prefix starts again.
    subprocess.run(["wineserver", "-k"], check=False)
    subprocess.run(["wineserver", "-w"], check=False)


def point_com_link(name, device):
    """Points the dosdevices link of COM port `name` at `device` while the
    prefix runs, as a user who made the link by hand would: the port is the
    link, so programs open the new device under the same name. The link is
    replaced in one step, never missing in between."""
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", name.lower())
    new_link = link + ".new"
    os.symlink(device, new_link)
    os.replace(new_link, link)
