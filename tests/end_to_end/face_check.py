#!/usr/bin/python3
"""Finds the calculator's window in a screenshot of the desktop and checks its shape and face:
rounded corners that show the desktop's colour, the display's colour over its whole place, the
red OFF key and the orange ent key. Writes the window, with a margin of the desktop around it,
to a picture of its own.

usage: face_check.py SCREENSHOT.png DESKTOP_RGB OUT.png
    DESKTOP_RGB is the desktop's colour as r,g,b.

Exits with 1 and a reason when the window is not found or does not look right; the caller
takes another screenshot until the window has drawn itself or a deadline has passed.
"""

import subprocess
import sys

WIDTH, HEIGHT = 560, 250
DISPLAY_PLACE = (8, 8, 400, 100)
DISPLAY_COLOUR = (210, 210, 150)
MARGIN = 12

# Places in the window and what their colour must be.
FACE = [
    ("the display's middle", (208, 58), lambda c: c == DISPLAY_COLOUR),
    ("the OFF key", (523, 28), lambda c: c[0] > 120 and c[0] > c[1] + 60),
    ("the ent key", (532, 225), lambda c: c[0] > 150 and 60 < c[1] < 170 and c[2] < 90),
    ("the case above the display", (280, 3), lambda c: max(c) < 110),
]
CORNERS = [(0, 0), (WIDTH - 1, 0), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1)]


def read_rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return width, height, raw


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    shot, desktop, out = sys.argv[1], tuple(int(v) for v in sys.argv[2].split(",")), sys.argv[3]
    width, height, raw = read_rgb(shot)

    def colour(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return None
        i = 3 * (y * width + x)
        return tuple(raw[i:i + 3])

    def display_at(x, y):
        _, _, w, h = DISPLAY_PLACE
        return all(colour(x + dx, y + dy) == DISPLAY_COLOUR for dx, dy in
                   [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)])

    first = bytes(DISPLAY_COLOUR)
    start = 0
    found = None
    while found is None:
        i = raw.find(first, start)
        if i < 0:
            print("no display in the screenshot", file=sys.stderr)
            return 1
        if i % 3 == 0 and display_at((i // 3) % width, (i // 3) // width):
            found = ((i // 3) % width - DISPLAY_PLACE[0], (i // 3) // width - DISPLAY_PLACE[1])
        start = i + 1
    left, top = found

    problems = []
    for x, y in CORNERS:
        if colour(left + x, top + y) != desktop:
            problems.append(f"the corner ({x},{y}) is {colour(left + x, top + y)}, not the "
                            f"desktop's {desktop}: the window is not rounded")
    for what, (x, y), test in FACE:
        c = colour(left + x, top + y)
        if c is None or not test(c):
            problems.append(f"{what} at ({x},{y}) is {c}")
    if problems:
        print(f"the window at ({left},{top}): " + "; ".join(problems), file=sys.stderr)
        return 1

    box = f"{WIDTH + 2 * MARGIN}x{HEIGHT + 2 * MARGIN}+{left - MARGIN}+{top - MARGIN}"
    subprocess.run(["convert", shot, "-alpha", "off", "-crop", box, "+repage", out], check=True)
    print(f"window at ({left},{top}), saved to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
