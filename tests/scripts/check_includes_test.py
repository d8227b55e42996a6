#!/usr/bin/env python3
"""The include checker on small source trees: what it lets pass and what it
reports. Usage: check_includes_test.py path/to/check-includes.py"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else None

# Every tree holds these folders, so that the backends and layers exist.
BASE = {
    "platform/comm/CommPort.h": "",
    "platform/comm/posix/TtyPort.h": '#include "platform/comm/CommPort.h"\n',
    "platform/comm/win32/Win32CommPort.h": '#include "platform/comm/CommPort.h"\n',
    "platform/codepage/Cp932.h": "",
    "logformat/LogFormat.h": '#include "platform/codepage/Cp932.h"\n',
    "sendtext/SendText.h": "",
    "MonitorThread/MonitorThread.h": '#include "platform/comm/CommPort.h"\n',
    "MonitorFrm/MonitorForm.h": '#include "MonitorThread/MonitorThread.h"\n#include <QWidget>\n',
    "app/main.cpp": '#include "MonitorFrm/MonitorForm.h"\n',
}


# The guide's list of layers for these trees, lowest first, peers on one line.
GUIDE = """# A guide

Prose around the list is not read.

```layers
platform
logformat sendtext
MonitorThread
MonitorFrm
app
```
"""


def run_checker(extra, guide=GUIDE):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder) / "src"
        for name, text in {**BASE, **extra}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        guide_file = Path(folder) / "architecture.md"
        guide_file.write_text(guide, encoding="utf-8")
        result = subprocess.run([sys.executable, CHECKER, str(root), str(guide_file)],
                                capture_output=True, text=True, check=False)
        return result.returncode, result.stderr


class IncludeChecker(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        code, errors = run_checker({
            "platform/comm/posix/OpenCommPort.cpp": '#include "platform/comm/posix/TtyPort.h"\n',
            "sendtext/SendText.h": '#include "logformat/LogFormat.h"\n',
            "MonitorFrm/logview/View.h": '#include "MonitorFrm/MonitorForm.h"\n',
        })
        self.assertEqual((code, errors), (0, ""))

    def test_each_broken_rule_is_reported_with_file_and_line(self):
        cases = [
            ("MonitorFrm/PortDevice.cpp", '\n#include "platform/comm/posix/TtyPort.h"\n',
             "MonitorFrm/PortDevice.cpp:2: includes platform/comm/posix/TtyPort.h, "
             "a port backend, from outside the port layer"),
            ("platform/comm/win32/Open.cpp", '#include "platform/comm/posix/TtyPort.h"\n',
             "includes platform/comm/posix/TtyPort.h, another port backend"),
            ("platform/codepage/Cp932.cpp", '#include "MonitorThread/MonitorThread.h"\n',
             "Cp932.cpp:1: includes MonitorThread/MonitorThread.h, a layer above platform"),
            ("MonitorThread/Cycle.cpp", '#  include <app/main.h>\n',
             "includes app/main.h, a layer above MonitorThread"),
            ("tools/Helper.cpp", "", "src/tools is in no layer"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name):
                code, errors = run_checker({name: text})
                self.assertEqual(code, 1)
                self.assertIn(expected, errors)

    def test_the_guide_is_the_list_of_layers(self):
        cases = [
            ("a folder the guide does not name",
             {"settings/Model.h": ""}, GUIDE, "src/settings is in no layer"),
            ("a folder the guide names that is gone",
             {}, GUIDE.replace("MonitorThread\n", "MonitorThread settings\n"),
             "names src/settings, which"),
            ("peers on one line may include each other",
             {"sendtext/Log.h": '#include "logformat/LogFormat.h"\n'}, GUIDE, ""),
            ("a layer moved below another is held to it",
             {}, GUIDE.replace("MonitorThread\nMonitorFrm\n", "MonitorFrm\nMonitorThread\n"),
             "includes MonitorThread/MonitorThread.h, a layer above MonitorFrm"),
            ("a guide without the list", {}, "# A guide\n", "no ```layers block"),
        ]
        for name, extra, guide, expected in cases:
            with self.subTest(name):
                code, errors = run_checker(extra, guide)
                self.assertEqual(code, 1 if expected else 0, errors)
                self.assertIn(expected, errors)


if __name__ == "__main__":
    unittest.main()
