#!/usr/bin/env python3
"""Makes the help-file target's seeds that reach every structure check of the reader: help files
compiled by chmcmd (Debian's fp-utils) from generated pages, their directories written anew in small
blocks with only the objects chmlib and the program read (small files: more inputs a second), then
some of them with their headers or compression settings rewritten in place.

  tests/fuzz/make-help-seeds.py        (writes tests/fuzz/fuzz_help_file/seed-*.chm)

small:        two pages in one listing block with no free space (a name one byte too long leaves it)
near-twin:    small with an object named as the compression settings but for one byte, of zeros
index:        pages over three listing blocks under an index block, one name of two-byte length
index-full, listing-full: index with its index block, or its first listing block, exactly full
window-*, version1-*, reset-*: small with its compression settings rewritten (both forms of the
              settings, windows 2^15 to 2^21, resets every 1 to 4 half-windows, blocks per reset,
              blocks between resets one byte from a multiple of 2^32)
reset-2:      a page that compresses well into two blocks: a reset table of two blocks, small
reset-table:  a page and 41 KB of noise, which does not compress: a first block of about 33 KB that
              one byte of its end in the reset table makes longer than chmlib's buffer for it (the
              one large seed: that needs a content of more than 38 KB)
itsf-v2:      index with the file header of version 2, which has no data offset of its own
chmcmd stamps its files, so every run writes different bytes of the same form.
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
CONTENT = b"::DataSpace/Storage/MSCompressed/Content"
RESET_TABLE = (b"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
               b"InstanceData/ResetTable")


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
        subprocess.run(["chmcmd", "--no-html-scan", "seed.hhp"], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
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


def directory(chm):
    """(dir_offset, dir_length, data_offset, itsp_length, block_length) of a file."""
    dir_offset, dir_length = struct.unpack_from("<QQ", chm, 0x48)
    data_offset = struct.unpack_from("<Q", chm, 0x58)[0]
    itsp_length, _, block_length = struct.unpack_from("<III", chm, dir_offset + 0x08)
    return dir_offset, dir_length, data_offset, itsp_length, block_length


def entries(chm):
    """(name, section, offset, length) of every listing entry in the listing chain's order, and the
    data offset."""
    dir_offset, dir_length, data_offset, itsp_length, block_length = directory(chm)
    blocks = (dir_length - itsp_length) // block_length
    starts = [dir_offset + itsp_length + b * block_length for b in range(blocks)]
    listing = [b for b in range(blocks) if chm[starts[b]:starts[b] + 4] == b"PMGL"]
    # the chain from the block nothing precedes (the header's first block is not always it)
    first = [b for b in listing if struct.unpack_from("<i", chm, starts[b] + 0x0C)[0] == -1]
    order, b = [], first[0] if first else -1
    while b != -1 and b not in order:
        order.append(b)
        b = struct.unpack_from("<i", chm, starts[b] + 0x10)[0]
    out = []
    for b in order:
        start = starts[b]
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


def cword(value, pad=0):
    """A number of the directory, with pad leading bytes that add nothing (the form allows them)."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes([0x80] * pad + out)


def listing_entry(name, section, offset, length, pad=0):
    return cword(len(name)) + name + cword(section) + cword(offset) + cword(length, pad)


def pack(items, room):
    """items split in order into lists whose byte lengths sum to at most room each."""
    out, used = [[]] if items else [], 0
    for item in items:
        if len(item) > room:
            raise ValueError("an entry longer than a block")
        if used + len(item) > room:
            out.append([])
            used = 0
        out[-1].append(item)
        used += len(item)
    return out


def rebuild(chm, block_length, keep=lambda name: True, full=None, add=()):
    """The file with its directory written anew in blocks of block_length (listing blocks, then one
    index block when there are several) and only the objects keep() takes: section-0 objects are
    moved together, the compressed section stays as it is. full="listing" makes the first listing
    block end exactly at its last entry (no free space), full="index" the index block, both by
    numbers written with leading bytes that add nothing. add: (name, bytes) of stored objects to add,
    each listed where its name sorts."""
    found, data_offset = entries(chm)
    found = [e for e in found if keep(e[0])]
    data, moved, kept = bytearray(), {}, []
    for name, section, offset, length in found:
        if section == 0 and length > 0:
            if (offset, length) not in moved:
                moved[(offset, length)] = len(data)
                data += chm[data_offset + offset:data_offset + offset + length]
            offset = moved[(offset, length)]
        elif section == 0:
            offset = 0
        kept.append((name, section, offset, length))
    for name, blob in add:
        at = next((i for i, e in enumerate(kept) if e[0].lower() > name.lower()), len(kept))
        kept.insert(at, (name, 0, len(data), len(blob)))
        data += blob
    encoded = [listing_entry(*e) for e in kept]

    listing_room = block_length - 0x14
    if full == "listing":
        # the first block holds the first entries up to its end: the last of them grows to fill it
        groups = pack(encoded, listing_room)
        first = groups[0]
        gap = listing_room - sum(map(len, first))
        if gap > 8:  # a number of up to 9 bytes
            raise ValueError("the listing block cannot be filled")
        if gap:
            e = kept[len(first) - 1]
            first[-1] = listing_entry(*e, pad=gap)
        groups = [first] + pack(encoded[len(first):], listing_room)
    else:
        groups = pack(encoded, listing_room)
    blocks = []
    for i, group in enumerate(groups):
        used = sum(map(len, group))
        b = bytearray(block_length)
        struct.pack_into("<4sIIii", b, 0, b"PMGL", listing_room - used, 0, i - 1 if i else -1,
                         i + 1 if i + 1 < len(groups) else -1)
        b[0x14:0x14 + used] = b"".join(group)
        blocks.append(b)
    root = -1
    if len(groups) > 1:
        names = [kept[sum(map(len, groups[:i]))][0] for i in range(len(groups))]
        index = [cword(len(n)) + n + cword(i) for i, n in enumerate(names)]
        gap = block_length - 8 - sum(map(len, index))
        if gap < 0:
            raise ValueError("the index does not fit one block")
        if full == "index":
            if gap > 8 * len(index):  # a number of up to 9 bytes
                raise ValueError("the index block cannot be filled")
            index = [cword(len(n)) + n + cword(i, gap // len(index) + (i < gap % len(index)))
                     for i, n in enumerate(names)]
            gap = 0
        b = bytearray(block_length)
        struct.pack_into("<4sI", b, 0, b"PMGI", gap)
        b[8:8 + sum(map(len, index))] = b"".join(index)
        root = len(blocks)
        blocks.append(b)

    dir_offset, _, _, itsp_length, _ = directory(chm)
    itsp = bytearray(chm[dir_offset:dir_offset + itsp_length])
    struct.pack_into("<I", itsp, 0x10, block_length)
    struct.pack_into("<iiii", itsp, 0x18, 2 if root >= 0 else 1, root, 0, len(groups) - 1)
    struct.pack_into("<I", itsp, 0x2C, len(blocks))
    out = bytearray(chm[:dir_offset]) + itsp + b"".join(blocks)
    struct.pack_into("<QQ", out, 0x50, len(out) - dir_offset, len(out))
    out += data
    if out[0x60:0x62] == b"\xfe\x01":  # the header section that holds the file's length
        struct.pack_into("<Q", out, 0x70, len(out))
    return out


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


def ours(name):
    """The objects the program and chmlib read: the pages and the compressed section's own three."""
    if name.startswith(b"::"):
        return name.lower() in (CONTROL.lower(), CONTENT.lower(), RESET_TABLE.lower())
    return not name.startswith((b"/#", b"/$", b"/_#"))


def filled(chm, full, lengths):
    """rebuild() with its first listing block or its index block exactly full, at the first block
    length that allows it."""
    for length in lengths:
        try:
            return rebuild(chm, length, ours, full=full)
        except ValueError:
            continue
    raise ValueError("no block length fills the %s block" % full)


def main():
    if not shutil.which("chmcmd"):
        sys.exit("chmcmd is missing (apt-get install fp-utils)")
    rng = random.Random(49)
    words = ["поезд", "сигнал", "светофор", "тормоз", "перегон", "станция", "машинист", "локомотив", "путь",
             "скорость", "маршрут", "стрелка", "диспетчер", "вагон", "состав", "остановка", "разрешение"]
    seeds = {}

    # small files run fast: a few pages, blocks of a few hundred bytes, nothing chmlib does not read
    base = compile_chm({"nachstr.html": page("Начало", words, rng), "page2.html": page("Вторая", words, rng)})
    found = [e for e in entries(base)[0] if ours(e[0])]
    one_block = 0x14 + sum(len(listing_entry(*e)) for e in found)
    small = filled(base, "listing", range(one_block + 3, one_block + 4))
    seeds["small"] = small
    # beside the compression settings an object whose name is theirs but for one byte, with
    # settings of zeros: one mutation names the settings twice, and chmlib reads the first
    control = [e for e in found if e[0].lower() == CONTROL.lower()][0]
    zeros = bytearray(base[entries(base)[1] + control[2]:][:control[3]])
    struct.pack_into("<IIII", zeros, 0x08, 2, 0, 0, 0)
    seeds["near-twin"] = rebuild(base, 0x200, ours, add=[(CONTROL[:-1] + b"_", bytes(zeros))])

    pages = {"nachstr.html": page("Начало", words, rng)}
    for i in range(8):
        pages["r%d/p%d.html" % (i % 3, i)] = page("Страница %d" % i, words, rng)
    pages["dlinnoe-imya/" + "pravila-tekhnicheskoy-ekspluatatsii-" * 3 + ".html"] = page("Длинное", words, rng)
    several = compile_chm(pages)
    seeds["index"] = rebuild(several, 0x100, ours)
    seeds["index-full"] = filled(several, "index", range(0xA0, 0x180))
    seeds["listing-full"] = filled(several, "listing", range(0xC0, 0x180))

    # the settings in units of 32 KB (version 2) and in bytes (version 1)
    for window in (1, 2, 4, 64):
        seeds["window-%d" % window] = with_control(small, 2, max(1, window // 2), window, 2)
    for window in (1 << 15, 1 << 17, 1 << 21):
        seeds["version1-%d" % window] = with_control(small, 1, window, window, 2)
    seeds["reset-4"] = with_control(small, 2, 4, 2, 1)
    seeds["reset-per-8"] = with_control(small, 2, 2, 2, 8)
    # blocks between resets 2 * (2^31 + 1), which is 2 in chmlib's 32 bits: one byte from 0
    seeds["reset-per-2p31"] = with_control(small, 2, 2, 2, (1 << 31) + 1)

    # a page that compresses well into two blocks: a reset table of two entries in a small file
    same = " ".join(words * 300)
    seeds["reset-2"] = rebuild(compile_chm({"nachstr.html": ("<html><body><p>%s</p></body></html>" % same)
                                           .encode("cp1251")}), 0x200, ours)
    # noise fills a compressed block almost as long as chmlib's buffer for it
    noise = bytes(rng.randrange(256) for _ in range(41 * 1024))
    seeds["reset-table"] = rebuild(compile_chm({"nachstr.html": page("Шум", words, rng), "noise.bin": noise}),
                                   0x200, ours)

    v2 = bytearray(seeds["index"])
    struct.pack_into("<I", v2, 0x04, 2)
    struct.pack_into("<I", v2, 0x08, 0x58)
    seeds["itsf-v2"] = v2

    for old in os.listdir(OUT):
        if old.startswith("seed-"):
            os.remove(os.path.join(OUT, old))
    for name, data in seeds.items():
        with open(os.path.join(OUT, "seed-%s.chm" % name), "wb") as f:
            f.write(data)
        print("seed-%s.chm %d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
