#!/usr/bin/env python3
"""Writes the program icon in the two forms the release files need, from one
drawing (the same one the Qt window draws in app/qt/pictures.cpp): a small
table with a red header row, the table whose header the program mends.

    tools/make_icons.py    ->  packaging/windows/goodsfix.ico (16, 32 px)
                               packaging/linux/goodsfix.png   (32 px)
Run it again after changing the drawing; both files are kept in the tree."""
import os
import struct
import zlib

BLACK, WHITE, RED, CLEAR = (0, 0, 0, 255), (255, 255, 255, 255), (255, 0, 0, 255), (0, 0, 0, 0)


def draw(size):
    """The picture at size x size as rows of RGBA tuples, drawn at 32 px."""
    pixels = [[CLEAR] * 32 for _ in range(32)]
    for y in range(5, 28):
        for x in range(3, 29):
            edge = y in (5, 27) or x in (3, 28)
            pixels[y][x] = BLACK if edge else WHITE
    for y in range(6, 12):
        for x in range(4, 28):
            pixels[y][x] = RED
    for y in (17, 22):
        for x in range(3, 29):
            pixels[y][x] = BLACK
    for y in range(12, 28):
        pixels[y][15] = BLACK
    step = 32 // size
    return [[pixels[y * step][x * step] for x in range(size)] for y in range(size)]


def png(rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit icon image: header, BGRA rows bottom-up, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        line = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    return header + colour + mask


def ico(sizes):
    images = [dib(draw(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging")
with open(os.path.join(root, "windows", "goodsfix.ico"), "wb") as f:
    f.write(ico([16, 32]))
with open(os.path.join(root, "linux", "goodsfix.png"), "wb") as f:
    f.write(png(draw(32)))
