#!/usr/bin/env python3
"""Writes the example files of this folder, one of each kind tamo-gsl reads
besides PNG: a 766-byte icon (clock.ico), a text entry (greeting.layout) and a
16-colour full-screen PCX picture (bands.pcx). The files are kept in the tree;
run this again from this folder after changing it."""

import math
import struct

# The 16 colours in the order Windows icons and PCX palettes give them.
COLOURS = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DARK_BLUE, YELLOW, WHITE, RED = 0, 4, 11, 15, 9


def clock_pixel(x, y):
    """A clock face at ten past two, in the icon's colour numbers."""
    dx, dy = x - 15.5, y - 15.5
    r = math.hypot(dx, dy)
    if r > 15.5:
        return DARK_BLUE
    if r > 13.5:
        return YELLOW
    angle = math.atan2(dx, -dy)  # 0 at twelve, clockwise

    def on_hand(towards, length):
        along = dx * math.sin(towards) - dy * math.cos(towards)
        across = abs(dx * math.cos(towards) + dy * math.sin(towards))
        return 0 <= along <= length and across < 1.0

    if on_hand(math.radians(60 + 5), 8) or on_hand(math.radians(60), 12):
        return BLACK
    for hour in range(12):
        if abs((angle - math.radians(30 * hour) + math.pi) % (2 * math.pi) - math.pi) < 0.09 \
                and r > 11:
            return RED
    return WHITE


def icon():
    image = bytearray()
    for row in range(31, -1, -1):  # bottom row first
        for pair in range(16):
            image.append(clock_pixel(2 * pair, row) << 4 | clock_pixel(2 * pair + 1, row))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in COLOURS)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, 40 + 64 + 512 + 128, 22)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, 512 + 128, 0, 0, 16, 0)
    data = header + entry + info + palette + bytes(image) + bytes(128)
    assert len(data) == 766
    return data


def band_pixel(x, y):
    """Sixteen bands of colour across the screen, a white frame and a diagonal."""
    if x < 4 or x > 635 or y < 4 or y > 475 or abs(x * 480 - y * 640) < 640:
        return 15
    return x // 40


def pcx():
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 1, 0, 0, 639, 479, 640, 480)
    header += b"".join(bytes(c) for c in COLOURS)
    header += struct.pack("<BBHHHH", 0, 4, 80, 1, 640, 480)
    header += bytes(128 - len(header))
    body = bytearray()
    for y in range(480):
        line = bytearray()
        for plane in range(4):
            for byte in range(80):
                bits = 0
                for bit in range(8):
                    bits = bits << 1 | (band_pixel(8 * byte + bit, y) >> plane & 1)
                line.append(bits)
        i = 0
        while i < len(line):
            run = 1
            while i + run < len(line) and line[i + run] == line[i] and run < 63:
                run += 1
            if run > 1 or line[i] >= 0xC0:
                body += bytes((0xC0 | run, line[i]))
            else:
                body.append(line[i])
            i += run
    return header + bytes(body)


GREETING = """tamo-gsl text entry
# Two items, each a line in the first version (block H) and the second.
record 0: 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
record 1: 40 40 600 60 14 15 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
record 2: 40 80 600 100 14 11 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
block H
| Shalom!
| A text entry of two items.
block E
| Hello again.
| Its second version, with a backslash: \\\\ and a byte: \\x41.
"""


if __name__ == "__main__":
    with open("clock.ico", "wb") as f:
        f.write(icon())
    with open("bands.pcx", "wb") as f:
        f.write(pcx())
    with open("greeting.layout", "w") as f:
        f.write(GREETING)
