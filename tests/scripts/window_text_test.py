#!/usr/bin/env python3
"""The pixel checks of tests/win32/window_text.py on the window's first-start
picture (docs/tarvik.png): it passes as drawn, and each fault the checks look
for, painted into it, is found.

Usage: window_text_test.py path/to/tests/win32 path/to/docs/tarvik.png
Exit status 77 (a skip for ctest) without ImageMagick's convert."""

import shutil
import subprocess
import sys
import unittest

SKIP = 77
WIDTH = 770


class WindowTextTest(unittest.TestCase):
    def setUp(self):
        self.rgb = bytearray(subprocess.run(["convert", PICTURE, "-depth", "8", "rgb:-"],
                                            capture_output=True, check=True).stdout)

    def pixels(self):
        return window_text.Pixels(bytes(self.rgb), WIDTH)

    def paint(self, x, y, width, height, value):
        for row in range(y, y + height):
            start = (row * WIDTH + x) * 3
            self.rgb[start:start + width * 3] = bytes([value]) * (width * 3)

    def test_the_drawn_window_passes(self):
        self.assertEqual(window_text.tab_problems(self.pixels()), [])
        self.assertEqual(window_text.spin_edit_problems(self.pixels(), ["ポート", "バイトサイズ"]),
                         [])

    def test_a_spin_edit_without_digits_is_named(self):
        self.paint(*window_text.SPIN_TEXT["バイトサイズ"], 255)
        self.assertEqual(window_text.spin_edit_problems(self.pixels(), ["ポート", "バイトサイズ"]),
                         ["バイトサイズ draws no digits"])

    def test_a_tab_row_that_is_not_whole_is_found(self):
        x0, y0, _, height = window_text.TAB_ROW
        faults = {
            # Only the last character of the first caption left.
            "a caption cut": lambda: self.paint(x0, y0, 60, height, 255),
            # A caption cut in two.
            "a caption split": lambda: self.paint(x0 + 105, y0, 8, height, 255),
            # Two scroll arrows at the end of the row.
            "scroll arrows": lambda: (self.paint(x0 + 355, y0 + 4, 6, 8, 0),
                                      self.paint(x0 + 368, y0 + 4, 6, 8, 0)),
        }
        for fault, paint in faults.items():
            with self.subTest(fault):
                self.setUp()
                paint()
                self.assertNotEqual(window_text.tab_problems(self.pixels()), [])

    def test_the_timeline_tab_is_clicked_inside_its_caption(self):
        x, y = window_text.tab_centre(self.pixels(), 3)
        first, last = window_text.caption_runs(self.pixels())[3]
        self.assertTrue(first < x < last)
        self.assertTrue(first > window_text.caption_runs(self.pixels())[2][1])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.path.insert(0, sys.argv[1])
    import window_text
    PICTURE = sys.argv[2]
    if not shutil.which("convert"):
        print("SKIP: ImageMagick's convert is not installed")
        sys.exit(SKIP)
    sys.exit(0 if unittest.main(argv=sys.argv[:1], exit=False).result.wasSuccessful() else 1)
