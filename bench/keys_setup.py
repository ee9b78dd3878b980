"""The key-press benchmark's checks of its own set-up. Its numbers mean something only while the busy
picture is on the screen, the native program is in front and, in the second pass, painting: a file
that holds a blank screen, no mark or a mark that did not move says the set-up broke, and the run
stops with the reason instead of printing its numbers.

The X server of a session forgets the root window's picture when its last client goes (it resets),
so the picture is checked on the screen before the run and in every file of it."""
import frames

# Points of the picture tools/drive.py paint_screen puts on the root of a 1920x1080 screen, and what
# each shows there.
FEATURES = [((300, 300), "yellow", lambda p: p == (255, 255, 0)),
            ((1595, 540), "black", lambda p: p == (0, 0, 0)),
            ((960, 540), "neither black nor white",
             lambda p: max(p) > 40 and min(p) < 215)]
# Where every file is compared with the screen: the top rows right of the mark, which every file
# format's first rows hold (the mark's reader decodes no more of a PNG).
STRIP = [(x, y) for y in (0, frames.BLOCK - 1) for x in range(frames.MARK_WIDTH + frames.BLOCK, 1920, 61)]


class SetupFault(Exception):
    """The benchmark's set-up is broken; its numbers would mean nothing."""


def picture_on_screen(pixel):
    """The screen's pixels at STRIP, once the root shows the busy picture; pixel(x, y) -> (r, g, b)
    reads the screen. Raises SetupFault when the picture is not there."""
    for (x, y), what, shows in FEATURES:
        seen = pixel(x, y)
        if not shows(seen):
            raise SetupFault("the busy picture is not on the screen: at (%d, %d) it shows %s, not %s (the "
                             "X server reset, or the picture was never put on the root)" % (x, y, seen, what))
    strip = {point: pixel(*point) for point in STRIP}
    if len(set(strip.values())) < len(strip) // 4:
        raise SetupFault("the screen's top rows are nearly one colour: the busy picture is not there")
    return strip


class FileChecks:
    """Each file of a pass against the screen: it holds the picture where nothing covers it, and the
    mark of the native program in front (frame 0 while it is still; a later frame at each press of
    the same tool while it paints)."""

    def __init__(self, strip):
        self.strip = strip
        self.last_mark = {}

    def check(self, tool, file, pixel, mark, painting, covered=lambda x, y: False):
        for (x, y), wanted in self.strip.items():
            if covered(x, y):
                continue
            seen = pixel(x, y)
            if seen != wanted:
                raise SetupFault("%s's file %s does not hold the busy picture: at (%d, %d) it has %s, the "
                                 "screen showed %s" % (tool, file, x, y, seen, wanted))
        if covered(0, 0):
            return
        if mark is None:
            raise SetupFault("%s's file %s holds no whole mark of the program in front" % (tool, file))
        if not painting:
            if mark != 0:
                raise SetupFault("%s's file %s holds frame %d of the still program" % (tool, file, mark))
            return
        before = self.last_mark.get(tool, 0)
        if mark <= before:
            raise SetupFault("the painting program did not paint between two presses of %s: frame %d, then %d"
                             % (tool, before, mark))
        self.last_mark[tool] = mark


def painted_gaps(marks, times):
    """For each mark a file held, how long the painting program took to send the next frame, in ms:
    the copy saw the screen between that frame and the next, so this is how sharp its moment is."""
    return [1000 * (times[m + 1] - times[m]) for m in marks if m is not None and m + 1 < len(times)]
