"""Whether the window drew its text, read from its pixels: digits inside the
spin edits and every tab caption whole in the tab row. The places are the
window's fixed layout, in pixels from the top left of its client area; the
checks hold for any face that stands in for the window's own."""

# The text areas of the spin edits (their arrows excluded): x, y, width, height.
SPIN_TEXT = {
    "ポート": (110, 84, 30, 17),
    "バイトサイズ": (110, 178, 30, 17),
    "区切り時間": (325, 321, 50, 17),
}
# The down arrow of each spin edit of the settings group.
SPIN_DOWN_ARROW = {"ポート": (150, 97), "バイトサイズ": (150, 191)}
# The tab row and the band its captions are drawn in.
TAB_ROW = (214, 6, 379, 16)
# The tab captions and their widths in ems (a full-width character is one, a
# Latin capital about 0.6).
TAB_CAPTIONS = [("HEXモード", 4.8), ("キャラクタモード", 8), ("テキストモード", 7),
                ("タイムライン", 6)]
# Ink is darker than the frames and arrows the styles draw around text; the
# thin strokes of a digit, smoothed, are lighter than a caption's.
CAPTION_INK = 90
DIGIT_INK = 160
# Fewer pixels of ink than this in a spin edit's text area are no digit.
LEAST_DIGIT = 6
# A caption's characters are closer than this; captions are further apart.
CAPTION_GAP = 5
# A column run narrower than this is a tab's edge, not a caption.
LEAST_CAPTION = 4
# How far a caption's share of the row's text may be from its share of ems.
SHARE_TOLERANCE = 0.3


class Pixels:
    """RGB bytes of a window, row by row, and where its client area starts."""

    def __init__(self, rgb, width, origin=(0, 0)):
        self.rgb = rgb
        self.width = width
        self.origin = origin

    def dark(self, x, y, ink):
        ox, oy = self.origin
        at = ((oy + y) * self.width + ox + x) * 3
        r, g, b = self.rgb[at:at + 3]
        return (299 * r + 587 * g + 114 * b) // 1000 < ink

    def ink_in(self, x, y, width, height):
        return sum(self.dark(x + i, y + j, DIGIT_INK) for i in range(width) for j in range(height))


def spin_edit_problems(pixels, names):
    """The spin edits among names that show no digits."""
    return [f"{name} draws no digits" for name in names
            if pixels.ink_in(*SPIN_TEXT[name]) < LEAST_DIGIT]


def caption_runs(pixels):
    """The runs of columns of the tab row with ink, as (first, last) x."""
    x0, y0, width, height = TAB_ROW
    inked = [any(pixels.dark(x0 + i, y0 + j, CAPTION_INK) for j in range(height))
             for i in range(width)]
    runs, start, gap = [], None, 0
    for i, ink in enumerate(inked + [False] * CAPTION_GAP):
        if ink:
            if start is None:
                start = i
            gap, end = 0, i
        elif start is not None:
            gap += 1
            if gap >= CAPTION_GAP:
                if end - start + 1 >= LEAST_CAPTION:
                    runs.append((x0 + start, x0 + end))
                start = None
    return runs


def tab_problems(pixels):
    """What shows that a tab caption is not whole: more or fewer runs of text
    than captions (scroll arrows, a caption cut in two or away), a run at the
    row's edge, or a run whose width is not its caption's share."""
    runs = caption_runs(pixels)
    if len(runs) != len(TAB_CAPTIONS):
        return [f"the tab row shows {len(runs)} runs of text at {runs}, not the "
                f"{len(TAB_CAPTIONS)} captions"]
    x0, _, width, _ = TAB_ROW
    problems = []
    if runs[0][0] <= x0 + 1 or runs[-1][1] >= x0 + width - 2:
        problems.append(f"a caption touches the end of the tab row: {runs}")
    widths = [last - first + 1 for first, last in runs]
    ems = [em for _, em in TAB_CAPTIONS]
    for (caption, em), drawn in zip(TAB_CAPTIONS, widths):
        share, expected = drawn / sum(widths), em / sum(ems)
        if abs(share - expected) > SHARE_TOLERANCE * expected:
            problems.append(f"「{caption}」 is {drawn} pixels wide, {share:.0%} of the captions, "
                            f"not about {expected:.0%}")
    return problems


def tab_centre(pixels, index):
    """The middle of a caption's run of text, to click its tab."""
    first, last = caption_runs(pixels)[index]
    _, y0, _, height = TAB_ROW
    return (first + last) // 2, y0 + height // 2
