#!/usr/bin/env python3
"""Draws the popup's loading picture (230 x 85, 24-bit RGB) and writes it as
PNG data embedded in loading_picture.cc.

Run from this folder and paste the output into kLoadingPicturePng of
loading_picture.cc: python3 make_loading_picture.py
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 230, 85
BACKGROUND = (255, 255, 255)
FRAME = (214, 222, 235)
DOT = (38, 110, 201)


def draw():
    pixels = [[BACKGROUND for _ in range(WIDTH)] for _ in range(HEIGHT)]
    # A thin frame one pixel inside the edge.
    for x in range(WIDTH):
        pixels[0][x] = pixels[HEIGHT - 1][x] = FRAME
    for y in range(HEIGHT):
        pixels[y][0] = pixels[y][WIDTH - 1] = FRAME
    # Eight dots on a circle, fading like a spinner's trail.
    cx, cy, ring, radius = WIDTH // 2, 36, 20, 5.0
    for i in range(8):
        angle = 2 * math.pi * i / 8 - math.pi / 2
        dx, dy = cx + ring * math.cos(angle), cy + ring * math.sin(angle)
        fade = 0.25 + 0.75 * (i + 1) / 8
        colour = tuple(round(b + (d - b) * fade) for d, b in zip(DOT, BACKGROUND))
        for y in range(int(dy - radius - 1), int(dy + radius + 2)):
            for x in range(int(dx - radius - 1), int(dx + radius + 2)):
                dist = math.hypot(x + 0.5 - dx, y + 0.5 - dy)
                cover = max(0.0, min(1.0, radius + 0.5 - dist))
                if cover > 0:
                    old = pixels[y][x]
                    pixels[y][x] = tuple(
                        round(o + (c - o) * cover) for o, c in zip(old, colour))
    # A progress track under the spinner, a third filled.
    for y in range(68, 73):
        for x in range(45, 185):
            pixels[y][x] = DOT if x < 92 else FRAME
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(
            ">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    data = png(draw())
    for i in range(0, len(data), 12):
        line = ", ".join("0x%02x" % b for b in data[i:i + 12])
        sys.stdout.write("    " + line + ",\n")


if __name__ == "__main__":
    main()
