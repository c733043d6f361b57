#!/usr/bin/env python3
"""Draws the program's simple pictures into resources/ (PNG and GIF, standard library only).

Run by hand after changing a picture here; the build uses the files it wrote, not this script:
    python3 tools/resbuild/make_pictures.py resources
"""
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
NAVY = (20, 50, 110, 255)
STEEL = (90, 110, 130, 255)
YELLOW = (240, 200, 40, 255)
GREEN = (30, 150, 60, 255)
RED = (200, 40, 40, 255)
GREY = (150, 150, 150, 255)
BROWN = (150, 100, 40, 255)


class Canvas:
    def __init__(self, w, h, fill=WHITE):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def triangle(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            for i in range(3):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % 3]
                if y0 == y1:
                    continue
                if min(y0, y1) <= y <= max(y0, y1):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            if xs:
                for x in range(int(round(min(xs))), int(round(max(xs))) + 1):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                self.set(x + xx, y + yy, other.px[yy][xx])


FONT = {  # 5 x 7 letters
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}


def text(cv, s, x, y, scale, c):
    for ch in s:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    cv.rect(x + col * scale, y + row * scale, scale, scale, c)
        x += 6 * scale


def write_png(path, cv):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in cv.px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w, cv.h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def lzw(indices, min_code):
    """GIF LZW with a clear code before the table would grow past 12 bits."""
    clear, end = 1 << min_code, (1 << min_code) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = min_code + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    cur = ()
    for v in indices:
        if cur + (v,) in table:
            cur += (v,)
            continue
        emit(table[cur])
        if nxt < 4096:
            table[cur + (v,)] = nxt
            if nxt == (1 << size) and size < 12:
                size += 1
            nxt += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt, size = end + 1, min_code + 1
        cur = (v,)
    emit(table[cur])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, frames, delay_cs):
    w, h = frames[0].w, frames[0].h
    palette = []
    for cv in frames:
        for row in cv.px:
            for p in row:
                if p[:3] not in palette:
                    palette.append(p[:3])
    assert len(palette) <= 256
    bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | (bits - 1), 0, 0)
    data += b"".join(bytes(c) for c in palette)
    data += b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # repeat without end
    min_code = max(2, bits)
    for cv in frames:
        data += b"!\xf9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"," + struct.pack("<HHHHB", 0, 0, w, h, 0)
        idx = [palette.index(p[:3]) for row in cv.px for p in row]
        packed = lzw(idx, min_code)
        data += bytes([min_code])
        for i in range(0, len(packed), 255):
            block = packed[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    data += b";"
    with open(path, "wb") as f:
        f.write(data)


def rails(cv, x, y, w, h, c=STEEL):
    """A piece of track seen from above: two rails over sleepers."""
    for sx in range(x + 1, x + w - 1, max(3, h // 3)):
        cv.rect(sx, y, max(1, h // 6), h, BROWN)
    cv.rect(x, y + h // 4, w, max(1, h // 8), c)
    cv.rect(x, y + h - h // 4 - max(1, h // 8), w, max(1, h // 8), c)


def splash():
    cv = Canvas(400, 200)
    for y in range(200):
        shade = 60 + y * 80 // 200
        cv.rect(0, y, 400, 1, (20, shade // 2, shade + 40, 255))
    cv.frame(0, 0, 400, 200, WHITE)
    cv.frame(3, 3, 394, 194, YELLOW)
    text(cv, "VEZ", 125, 40, 8, WHITE)
    rails(cv, 20, 130, 360, 40)
    return cv


def app_icon(size):
    cv = Canvas(size, size, CLEAR)
    s = size / 32
    cv.disc(size // 2, size // 2, size // 2 - 1, NAVY)
    rails(cv, int(4 * s), int(18 * s), int(24 * s), int(10 * s), WHITE)
    cv.triangle([(int(16 * s), int(4 * s)), (int(9 * s), int(15 * s)), (int(23 * s), int(15 * s))], YELLOW)
    return cv


def drag_cursor():
    cv = Canvas(32, 32, CLEAR)
    arrow = [(0, 0), (0, 16), (11, 11)]
    cv.triangle(arrow, BLACK)
    cv.triangle([(1, 2), (1, 13), (8, 10)], WHITE)
    cv.rect(5, 9, 3, 9, BLACK)
    cv.rect(12, 16, 14, 11, BLACK)
    cv.rect(13, 17, 12, 9, WHITE)
    return cv


def check_states():
    """209: 21 x 21 state images: 0 none, 1 unchecked, 2 checked, 3 partly checked; white is clear."""
    cv = Canvas(84, 21)
    for i in range(1, 4):
        x = i * 21
        cv.frame(x + 4, 4, 13, 13, BLACK)
        if i == 2:
            cv.line(x + 7, 10, x + 9, 13, BLACK)
            cv.line(x + 9, 13, x + 14, 7, BLACK)
            cv.line(x + 7, 11, x + 9, 14, BLACK)
            cv.line(x + 9, 14, x + 14, 8, BLACK)
        if i == 3:
            cv.rect(x + 7, 7, 7, 7, GREY)
    return cv


def item_images():
    """211: 28 x 21 item images: 0, 1 marked (normal, selected), 2, 3 unmarked."""
    cv = Canvas(112, 21)
    for i in range(4):
        x = i * 28
        c = GREEN if i < 2 else GREY
        if i % 2:
            cv.rect(x + 1, 1, 26, 19, (200, 220, 250, 255))
        cv.rect(x + 5, 4, 14, 14, c)
        cv.frame(x + 5, 4, 14, 14, BLACK)
        cv.rect(x + 8, 7, 8, 2, WHITE)
        cv.rect(x + 8, 11, 8, 2, WHITE)
    return cv


def tree_images():
    """292: 16 x 15 images: 0 folder closed, 1 folder open, 2 leaf, 3 leaf selected."""
    cv = Canvas(64, 15)
    cv.rect(1, 3, 6, 2, YELLOW)
    cv.rect(1, 4, 14, 9, YELLOW)
    cv.frame(1, 4, 14, 9, BROWN)
    cv.rect(17, 3, 6, 2, YELLOW)
    cv.rect(17, 4, 13, 9, YELLOW)
    cv.frame(17, 4, 13, 9, BROWN)
    cv.triangle([(19, 8), (31, 8), (29, 12)], (250, 230, 120, 255))
    for i, c in ((2, NAVY), (3, RED)):
        x = i * 16
        cv.rect(x + 3, 1, 10, 13, (250, 250, 240, 255))
        cv.frame(x + 3, 1, 10, 13, c)
        for y in (4, 7, 10):
            cv.rect(x + 5, y, 6, 1, c)
    return cv


def clip_button(kind):
    cv = Canvas(16, 16, (230, 230, 230, 255))
    if kind == "restart":
        cv.rect(3, 3, 2, 10, BLACK)
        cv.triangle([(12, 3), (12, 12), (5, 8)], BLACK)
    elif kind == "last":
        cv.triangle([(4, 3), (4, 12), (11, 8)], BLACK)
        cv.rect(11, 3, 2, 10, BLACK)
    elif kind == "pause":
        cv.rect(4, 3, 3, 10, BLACK)
        cv.rect(9, 3, 3, 10, BLACK)
    else:
        cv.triangle([(5, 3), (5, 12), (12, 8)], GREEN)
    return cv


def print_animation():
    """584: a page going through a printer."""
    frames = []
    for step in range(8):
        cv = Canvas(48, 48)
        page = 4 + step * 3
        cv.rect(14, 40 - page, 20, page, WHITE)
        cv.frame(14, 40 - page, 20, page, GREY)
        for y in range(40 - page + 3, 40, 4):
            cv.rect(17, y, 14, 1, NAVY)
        cv.rect(6, 30, 36, 12, STEEL)
        cv.frame(6, 30, 36, 12, BLACK)
        cv.rect(10, 34, 28, 2, BLACK)
        cv.disc(37, 38, 1, GREEN if step % 2 else YELLOW)
        frames.append(cv)
    return frames


def toolbar_191():
    """Seven 34 x 34 buttons: sign-in, study book, control test, attestation, simulator, students, end."""
    cv = Canvas(7 * 34, 34, (235, 235, 235, 255))
    x = 0
    # sign-in: a person with a green arrow
    cv.disc(x + 14, 9, 5, NAVY)
    cv.rect(x + 7, 16, 14, 13, NAVY)
    cv.triangle([(x + 22, 15), (x + 22, 27), (x + 31, 21)], GREEN)
    x += 34  # study book
    cv.rect(x + 5, 6, 24, 22, (40, 90, 170, 255))
    cv.rect(x + 7, 8, 20, 18, WHITE)
    cv.rect(x + 16, 6, 2, 22, NAVY)
    for y in (11, 15, 19, 23):
        cv.rect(x + 9, y, 5, 1, GREY)
        cv.rect(x + 20, y, 5, 1, GREY)
    x += 34  # control test: a sheet with a tick
    cv.rect(x + 8, 4, 18, 26, WHITE)
    cv.frame(x + 8, 4, 18, 26, BLACK)
    for d in range(3):
        cv.line(x + 11, 17 + d, x + 15, 21 + d, GREEN)
        cv.line(x + 15, 21 + d, x + 23, 11 + d, GREEN)
    x += 34  # attestation: a sheet with a mark "5"
    cv.rect(x + 8, 4, 18, 26, WHITE)
    cv.frame(x + 8, 4, 18, 26, BLACK)
    cv.disc(x + 17, 17, 7, RED)
    cv.disc(x + 17, 17, 4, WHITE)
    x += 34  # simulator: rails
    rails(cv, x + 3, 10, 28, 16)
    cv.triangle([(x + 17, 3), (x + 12, 9), (x + 22, 9)], RED)
    x += 34  # students database: three people
    for cx, c in ((x + 9, GREY), (x + 25, GREY), (x + 17, NAVY)):
        cv.disc(cx, 11, 4, c)
        cv.rect(cx - 5, 16, 11, 12, c)
    x += 34  # end of session: a red door sign
    cv.rect(x + 8, 4, 18, 26, BROWN)
    cv.frame(x + 8, 4, 18, 26, BLACK)
    cv.disc(x + 22, 17, 1, YELLOW)
    cv.line(x + 3, 3, x + 30, 30, RED)
    cv.line(x + 4, 3, x + 31, 30, RED)
    return cv


def main(root):
    write_png(os.path.join(root, "language/bitmap/392.png"), splash())
    write_png(os.path.join(root, "library/icon/128.png"), app_icon(32))
    write_png(os.path.join(root, "library/cursor/105.png"), drag_cursor())
    write_png(os.path.join(root, "library/bitmap/209.png"), check_states())
    write_png(os.path.join(root, "library/bitmap/211.png"), item_images())
    write_png(os.path.join(root, "library/bitmap/292.png"), tree_images())
    for number, kind in ((579, "restart"), (580, "last"), (596, "pause"), (597, "play")):
        write_png(os.path.join(root, "library/bitmap/%d.png" % number), clip_button(kind))
    os.makedirs(os.path.join(root, "library/animation"), exist_ok=True)
    write_gif(os.path.join(root, "library/animation/584.gif"), print_animation(), 15)
    write_png(os.path.join(root, "program/icon/590.png"), app_icon(16))
    write_png(os.path.join(root, "program/toolbar/191.png"), toolbar_191())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources")
