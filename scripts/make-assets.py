#!/usr/bin/env python3
"""Draws Tovrin's product icon and logo (our own design) into res/.

Writes res/Tovrin.ico (16x16 and 32x32, 32-bit with alpha) and
res/TamselLogo.bmp (100x38, 256 colours; its bottom-left pixel is the
transparent colour). Run it again after changing the drawing.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")

# 5x7 letters for the word mark.
FONT = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}

TRANSPARENT = (255, 0, 255)
NAVY = (0, 51, 102)
ORANGE = (255, 140, 0)
WHITE = (255, 255, 255)


def logo_pixels(width=100, height=38):
    px = [[TRANSPARENT] * width for _ in range(height)]
    x = 8
    for ch in "TAMSEL":
        for r, row in enumerate(FONT[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    for dy in range(3):
                        for dx in range(2):
                            px[4 + r * 3 + dy][x + c * 2 + dx] = NAVY
        x += 14
    for xx in range(8, 92):  # an underline swoosh
        y = 29 + (1 if 30 < xx < 70 else 0)
        px[y][xx] = ORANGE
        px[y + 1][xx] = ORANGE
    return px


def write_bmp8(path, px):
    height, width = len(px), len(px[0])
    colours = []
    for row in px:
        for c in row:
            if c not in colours:
                colours.append(c)
    palette = colours + [(0, 0, 0)] * (256 - len(colours))
    stride = (width + 3) & ~3
    image = bytearray()
    for row in reversed(px):  # bottom-up
        line = bytes(colours.index(c) for c in row)
        image += line + b"\0" * (stride - width)
    offset = 14 + 40 + 256 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image), 3780, 3780, 256, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    with open(path, "wb") as f:
        f.write(header + info + pal + image)


def icon_image(size):
    """A blue rounded square with a white arrow pointing up: an update."""
    rgba = []
    radius = size // 5
    for y in range(size):
        row = []
        for x in range(size):
            cx = min(max(x, radius), size - 1 - radius)
            cy = min(max(y, radius), size - 1 - radius)
            inside = (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
            if not inside:
                row.append((0, 0, 0, 0))
                continue
            shade = int(153 + (255 - 153) * y / size)
            colour = (0, shade // 2, shade, 255)
            u, v = x / size, y / size
            head = v >= 0.18 and v <= 0.55 and abs(u - 0.5) <= (v - 0.18) * 0.9
            shaft = 0.55 <= v <= 0.82 and abs(u - 0.5) <= 0.12
            if head or shaft:
                colour = WHITE + (255,)
            row.append(colour)
        rgba.append(row)
    xor = bytearray()
    for row in reversed(rgba):
        for r, g, b, a in row:
            xor += struct.pack("<BBBB", b, g, r, a)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rgba):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def write_ico(path, sizes=(32, 16)):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    os.makedirs(RES, exist_ok=True)
    write_bmp8(os.path.join(RES, "TamselLogo.bmp"), logo_pixels())
    write_ico(os.path.join(RES, "Tovrin.ico"))
