#!/usr/bin/env python3
"""Draws the six start button images (RGBA PNG) and writes them, Base64
encoded, into formfill/start_button_images.cc.

Usage: python3 tools/make_images/make_start_button_images.py [repo root]

Only the standard library is used (zlib, struct, base64). The drawing is
supersampled 4x4 per pixel for smooth edges. Re-run after changing a
drawing; the output is deterministic.
"""
import base64
import math
import os
import struct
import sys
import zlib

SS = 4  # samples per pixel along each axis

# 5x7 letters for the labels.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        # Premultiplied-free RGBA floats per pixel.
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def blend(self, x, y, color, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = color
        a *= coverage
        dr, dg, db, da = self.px[y][x]
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / out_a
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def fill(self, inside, color, box=None):
        """Fills the shape inside(x, y) -> bool, sampled per pixel."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                self.blend(x, y, color, hits / (SS * SS))

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)  # filter: none
            for r, g, b, a in row:
                raw += bytes(round(max(0, min(1, c)) * 255) for c in (r, g, b, a))
        def chunk(kind, data):
            body = kind + data
            return (struct.pack(">I", len(data)) + body +
                    struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))
        head = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def rgb(hex_text, alpha=1.0):
    v = int(hex_text, 16)
    return ((v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, alpha)


WHITE = rgb("FFFFFF")


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def segment(ax, ay, bx, by, half_width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= half_width
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def text(canvas, label, left, top, scale, color):
    for index, letter in enumerate(label):
        rows = FONT[letter]
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit == "1":
                    x = left + (index * 6 + rx) * scale
                    y = top + ry * scale
                    canvas.fill(lambda px, py, x=x, y=y: True, color,
                                (x, y, x + scale, y + scale))


def text_width(label, scale):
    return (len(label) * 6 - 1) * scale


def close_image(height):
    """A white cross on a transparent ground, with a faint shadow."""
    c = Canvas(15, height)
    cy = height / 2
    shadow = rgb("000000", 0.35)
    for color, off in ((shadow, 0.8), (WHITE, 0.0)):
        c.fill(segment(3.5 + off, cy - 4 + off, 11.5 + off, cy + 4 + off, 1.3), color)
        c.fill(segment(11.5 + off, cy - 4 + off, 3.5 + off, cy + 4 + off, 1.3), color)
    return c


def own_start_image():
    c = Canvas(149, 41)
    c.fill(rounded_rect(0.5, 0.5, 148.5, 40.5, 8), rgb("1565C0"))
    c.fill(rounded_rect(1.5, 1.5, 147.5, 20, 7), rgb("FFFFFF", 0.12))
    # Phone.
    c.fill(rounded_rect(10, 8, 24, 33, 2.5), WHITE)
    c.fill(rounded_rect(12, 11, 22, 27, 1), rgb("1565C0"))
    c.fill(circle(17, 30.2, 1.4), rgb("1565C0"))
    # Pointer over the phone's screen.
    c.fill(polygon([(19, 17), (19, 31), (22.3, 27.8), (24.6, 33), (26.8, 32),
                    (24.5, 26.8), (29, 26.6)]), rgb("0D47A1"))
    c.fill(polygon([(20, 19.2), (20, 29), (22.6, 26.4), (24.9, 31.6),
                    (25.6, 31.3), (23.3, 26), (26.8, 25.9)]), WHITE)
    label = "PARLO"
    text(c, label, 40 + (94 - text_width(label, 3)) // 2, 10, 3, WHITE)
    return c


def partner_image(width, ground, label, icon):
    c = Canvas(width, 28)
    c.fill(rounded_rect(0.5, 0.5, width - 0.5, 27.5, 5), ground)
    icon(c)
    room = width - 15 - 30
    text(c, label, 30 + (room - text_width(label, 2)) // 2, 7, 2, WHITE)
    return c


def coin_icon(c):
    c.fill(circle(15, 14, 9.5), rgb("F9A825"))
    c.fill(ring(15, 14, 7.5, 6.2), rgb("FFE082"))
    c.fill(lambda x, y: 13.6 <= x <= 16.4 and 9.5 <= y <= 18.5, rgb("FFF8E1"))


def target_icon(c):
    c.fill(circle(15, 14, 9.5), WHITE)
    c.fill(circle(15, 14, 7), rgb("D32F2F"))
    c.fill(circle(15, 14, 4.5), WHITE)
    c.fill(circle(15, 14, 2.2), rgb("D32F2F"))


IMAGES = [
    ("kOwnCloseImage", lambda: close_image(25),
     "Close image of the own button (15 x 25)"),
    ("kOwnStartImage", own_start_image,
     "Start image of the own button (149 x 41): blue, phone and pointer"),
    ("kPartner151CloseImage", lambda: close_image(28),
     "Close image of the 151-pixel partner button (15 x 28)"),
    ("kPartner151StartImage",
     lambda: partner_image(151, rgb("263238"), "BONUS", coin_icon),
     "Start image of the 151-pixel partner button: dark, coin"),
    ("kPartner156CloseImage", lambda: close_image(28),
     "Close image of the 156-pixel partner button (15 x 28)"),
    ("kPartner156StartImage",
     lambda: partner_image(156, rgb("C62828"), "EVENT", target_icon),
     "Start image of the 156-pixel partner button: red, target"),
]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = [
        "// Generated by tools/make_images/make_start_button_images.py; do not",
        "// edit. The start button images as Base64 text of RGBA PNG data.",
        "",
        '#include "formfill/start_button_images.h"',
        "",
        "namespace corvane {",
        "",
    ]
    for name, draw, comment in IMAGES:
        canvas = draw()
        data = base64.b64encode(canvas.png()).decode("ascii")
        out.append("// " + comment + ".")
        out.append("const EmbeddedImage %s = {%d, %d," % (name, canvas.width, canvas.height))
        pieces = [data[i:i + 72] for i in range(0, len(data), 72)]
        for i, piece in enumerate(pieces):
            end = "};" if i == len(pieces) - 1 else ""
            out.append('    "%s"%s' % (piece, end))
        out.append("")
    out.append("}  // namespace corvane")
    path = os.path.join(root, "formfill", "start_button_images.cc")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
