#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz/seeds/.

The seeds are small valid (and a few nearly valid) inputs in each target's
input layout, so that mutations start from files that reach deep into the
parsers. Run it again after changing a target's layout; the output is
deterministic. LZMA streams come from Python's lzma module (an independent
encoder), with the JMA record layout: property byte, dictionary size most
significant byte first, then the range-coder data.
"""
import lzma
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds")


def put(name, data):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def number(x):
    out = bytearray()
    while True:
        b = x & 0x7F
        x >>= 7
        if x == 0:
            out.append(0x80 | b)
            return bytes(out)
        out.append(b)
        x -= 1


def raw_lzma(data, dict_size=1 << 16, lc=3, lp=0, pb=2):
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE,
                          filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dict_size,
                                    "lc": lc, "lp": lp, "pb": pb}])
    d = struct.unpack("<I", alone[1:5])[0]
    return bytes([alone[0]]) + struct.pack(">I", d) + alone[13:]


def pattern(n, seed):
    x = seed * 2654435761 & 0xFFFFFFFF
    out = bytearray()
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(b"QUORVEL-"[(i // 5) % 8] if i % 41 < 30 else x >> 24)
    return bytes(out)


def ips_seeds():
    body = (b"\x00\x01\x00" + b"\x00\x03" + b"abc" +           # record
            b"\x00\x02\x00" + b"\x00\x00" + b"\x00\x10" + b"\x55" +  # run
            b"\x00\x3f\xf0" + b"\x00\x20" + bytes(range(32)) +  # grows the image
            b"EOF")
    put("ips/records", b"\x00\x10\x00" + body)
    put("ips/header", b"\x01\x10\x00" + body)
    put("ips/truncate", b"\x00\x10\x00" + body + b"\x00\x08\x00")
    put("ips/empty", b"\x00\x10\x00EOF")


def ups_seeds():
    body = number(0x1000) + number(0x1000) + number(5) + b"\x11\x22\x00" + number(100) + b"\x7f\x00"
    put("ups/same-size", b"\x09" + body)
    grow = number(0x1000) + number(0x1400) + number(0x1000) + b"\x01\x02\x03\x00"
    put("ups/grow", b"\x09" + grow)
    shrink = number(0x1000) + number(0x800) + number(3) + b"\x44\x00"
    put("ups/shrink", b"\x0b" + shrink)


def bps_seeds():
    actions = (number(((16 - 1) << 2) | 0) +                     # source read
               number(((4 - 1) << 2) | 1) + b"wxyz" +            # target read
               number(((8 - 1) << 2) | 2) + number(100 << 1) +   # source copy forward
               number(((8 - 1) << 2) | 2) + number((50 << 1) | 1) +  # and back
               number(((12 - 1) << 2) | 3) + number(30 << 1))    # overlapping target copy
    body = number(0x1000) + number(48) + number(4) + b"meta" + actions
    put("bps/actions", b"\x09" + body)
    put("bps/unchecked", b"\x02" + body)


def lzma_seeds():
    for i, (n, lc, lp, pb) in enumerate([(300, 3, 0, 2), (2000, 0, 2, 0), (5000, 4, 0, 4), (1, 1, 3, 1)]):
        data = pattern(n, i + 1)
        s = raw_lzma(data, 1 << 12, lc, lp, pb)
        head = struct.pack("<I", n)[:3]
        put("lzma/stream%d" % i, head + bytes([0]) + s)
        put("lzma/text%d" % i, head + bytes([1]) + s)
    put("lzma/short-buffer", struct.pack("<I", 900)[:3] + bytes([2]) + raw_lzma(pattern(900, 9)))


def jma_archive(members, chunk_size=0, compress_table=False, version=1):
    out = bytearray(b"JMA\x00N" + bytes([version]) + struct.pack(">I", chunk_size))
    whole = b"".join(data for _, data in members)
    if chunk_size == 0:
        s = raw_lzma(whole)
        out += struct.pack(">I", len(s)) + s
    else:
        for at in range(0, len(whole), chunk_size):
            s = raw_lzma(whole[at:at + chunk_size])
            out += struct.pack(">I", len(s)) + s + struct.pack(">I", zlib.crc32(s) & 0xFFFFFFFF)
    table = bytearray()
    for name, data in members:
        table += name + b"\x00" + b"\x00" + struct.pack(">IIHH", len(data), zlib.crc32(data), 0x5A21, 0x6000)
    if compress_table:
        table = b"\x00" + struct.pack(">I", len(table)) + raw_lzma(bytes(table))
    out += table + struct.pack(">I", len(table))
    return bytes(out)


def jma_seeds():
    one = [(b"game.sfc", pattern(3000, 1))]
    three = [(b"a.sfc", pattern(1500, 2)), (b"b.sfc", pattern(2500, 3)), (b"c.txt", pattern(40, 4))]
    put("jma/solid-one", jma_archive(one))
    put("jma/solid-three", jma_archive(three))
    put("jma/chunked", jma_archive(three, chunk_size=1024))
    put("jma/table-compressed", jma_archive(three, chunk_size=2048, compress_table=True))
    put("jma/version0", jma_archive(one, version=0))


if __name__ == "__main__":
    ips_seeds()
    ups_seeds()
    bps_seeds()
    lzma_seeds()
    jma_seeds()
