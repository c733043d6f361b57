#!/usr/bin/env python3
"""Makes the help-file target's seeds that reach every structure check of the reader: help files
compiled by chmcmd (Debian's fp-utils) from generated pages, then some of them with their headers
or compression settings rewritten in place.

  tests/fuzz/make-help-seeds.py        (writes tests/fuzz/fuzz_help_file/seed-*.chm)

long-names:   sixty pages whose paths run to 300 characters (two-byte name lengths), so the
              directory fills several listing blocks under an index block
reset-table:  a start page of 100 KB that compresses into four blocks: a reset table of as many
              entries
window-*, version1-*, reset-*: reset-table with its compression settings rewritten (both forms of
              the settings, windows 2^15 to 2^21, resets every 1 to 4 half-windows, blocks per reset)
itsf-v2:      the file header of version 2, which has no data offset of its own
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz_help_file")
CONTROL = b"::DataSpace/Storage/MSCompressed/ControlData"


def compile_chm(pages):
    """pages: {path: bytes}; the first page is the default topic. Returns the file's bytes."""
    work = tempfile.mkdtemp(prefix="vez-seeds-")
    try:
        for path, data in pages.items():
            full = os.path.join(work, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
        with open(os.path.join(work, "seed.hhp"), "w") as f:
            f.write("[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=seed.chm\n")
            f.write("Default topic=%s\nDisplay compile progress=No\nLanguage=0x419 Russian\n" % next(iter(pages)))
            f.write("Title=Seed\n\n[FILES]\n")
            for path in pages:
                f.write(path + "\n")
        subprocess.run(["chmcmd", "--no-html-scan", "seed.hhp"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "seed.chm"), "rb") as f:
            return bytearray(f.read())
    finally:
        shutil.rmtree(work)


def encint(data, at):
    value = 0
    while True:
        b = data[at]
        at += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, at


def entries(chm):
    """(name, section, offset, length) of every listing entry, and the data offset."""
    dir_offset, dir_length = struct.unpack_from("<QQ", chm, 0x48)
    data_offset = struct.unpack_from("<Q", chm, 0x58)[0]
    itsp_length, _, block_length = struct.unpack_from("<III", chm, dir_offset + 0x08)
    out = []
    blocks = (dir_length - itsp_length) // block_length
    for b in range(blocks):
        start = dir_offset + itsp_length + b * block_length
        if chm[start:start + 4] != b"PMGL":
            continue
        free = struct.unpack_from("<I", chm, start + 4)[0]
        at, end = start + 0x14, start + block_length - free
        while at < end:
            n, at = encint(chm, at)
            name = bytes(chm[at:at + n])
            at += n
            section, at = encint(chm, at)
            offset, at = encint(chm, at)
            length, at = encint(chm, at)
            out.append((name, section, offset, length))
    return out, data_offset


def with_control(chm, version, reset, window, per_reset):
    chm = bytearray(chm)
    found, data_offset = entries(chm)
    (_, _, offset, _), = [e for e in found if e[0].lower() == CONTROL.lower()]
    struct.pack_into("<IIII", chm, data_offset + offset + 0x08, version, reset, window, per_reset)
    return chm


def page(title, words, rng):
    body = " ".join(rng.choice(words) for _ in range(words_count(title)))
    return ("<html><head><title>%s</title></head><body><h1>%s</h1><p>%s</p></body></html>\n"
            % (title, title, body)).encode("cp1251")


def words_count(title):
    return 40 if len(title) < 40 else 80


def main():
    if not shutil.which("chmcmd"):
        sys.exit("chmcmd is missing (apt-get install fp-utils)")
    rng = random.Random(49)
    words = ["поезд", "сигнал", "светофор", "тормоз", "перегон", "станция", "машинист", "локомотив", "путь",
             "скорость", "маршрут", "стрелка", "диспетчер", "вагон", "состав", "остановка", "разрешение"]
    seeds = {}

    pages = {"nachstr.html": page("Начало", words, rng)}
    for i in range(60):
        folder = "/".join("razdel-%02d-%s" % (i, "pravila-tekhnicheskoy-ekspluatatsii"[: 10 + i % 20])
                          for _ in range(1 + i % 4))
        pages["%s/stranitsa-%03d-%s.html" % (folder, i, "x" * (i * 3 % 90))] = page("Страница %d" % i, words, rng)
    seeds["long-names"] = compile_chm(pages)

    # text that compresses poorly enough to fill many 32 KB blocks
    big = " ".join("%s-%d" % (rng.choice(words), rng.randrange(100000)) for _ in range(10000))
    reset_table = compile_chm({"nachstr.html": ("<html><body><p>%s</p></body></html>" % big).encode("cp1251"),
                               "page2.html": page("Вторая", words, rng)})
    seeds["reset-table"] = reset_table

    # the settings in units of 32 KB (version 2) and in bytes (version 1)
    for window in (1, 2, 4, 64):
        seeds["window-%d" % window] = with_control(reset_table, 2, max(1, window // 2), window, 2)
    for window in (1 << 15, 1 << 17, 1 << 21):
        seeds["version1-%d" % window] = with_control(reset_table, 1, window, window, 2)
    seeds["reset-4"] = with_control(reset_table, 2, 4, 2, 1)
    seeds["reset-per-8"] = with_control(reset_table, 2, 2, 2, 8)

    v2 = bytearray(seeds["long-names"])
    dir_offset, dir_length = struct.unpack_from("<QQ", v2, 0x48)
    if struct.unpack_from("<Q", v2, 0x58)[0] == dir_offset + dir_length:
        struct.pack_into("<I", v2, 0x04, 2)
        struct.pack_into("<I", v2, 0x08, 0x58)
        seeds["itsf-v2"] = v2

    for name, data in seeds.items():
        with open(os.path.join(OUT, "seed-%s.chm" % name), "wb") as f:
            f.write(data)
        print("seed-%s.chm %d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
