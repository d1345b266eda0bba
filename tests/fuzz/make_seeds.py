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


def png_image(width, height, rows, palette=None, trns=None):
    """A PNG file (8-bit grey-alpha rows as given, or palette rows)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    colour = 3 if palette else 4
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", b"".join(palette))
        if trns is not None:
            out += chunk(b"tRNS", trns)
    raw = b"".join(b"\x00" + r for r in rows)
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def zip_archive(members):
    import io
    import zipfile
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def reader_seeds():
    # quorvel.cfg (first byte: side and last-ROM category).
    cfg = (b"# GUI QUORVEL OPTIONS\n\n# Enable auto frameskip\nframeskip 1\nfullscreen 0\nregion 1\n"
           b"renderer 2\nk1left SDLK_LEFT\nk1buttona SDLK_d\nvsync 1\n")
    put("options/cfg", b"\x00" + cfg)
    put("options/window-side", b"\x03" + cfg + b"k2buttonstart " + b"x" * 40 + b"\n")
    put("options/lastrom", b"\x0a# last rom\nromnumber 12\n")
    # Tool types, then NUL and the argument.
    put("tooltypes/launcher", b"DEFAULTTOOL=\nCURRENTDIR=PROGDIR:\nSPLASHCMD=run >NIL: rx runquorvel.arexx %s\n"
        b"WAITFORPORT=QUORVEL\nTIMEOUT=5\nSTACK=524288\n\x00Start-Quorvel")
    put("tooltypes/quoted", b"; comment\nSPLASHCMD=\"PROGDIR:QuorvelGUI\" \"*\"%s*\"\" >>log <in\nTIMEOUT=99999999999\n"
        b"\x00arg with \"quotes\" and %s")
    # Catalogs.
    put("catalog/texts", b"1 Bonjour\n2 Ligne\\nsuivante\n3 \\e[1mgras\\e[0m\n-4 negatif\nx ignored\n")
    # The bridge library's settings (first byte: key set).
    ombril = (b"# OMBRIL library GUI OPTIONS by Velmoor 2023\n\nbpp 1\nfullscreen 0\njoystick 1\nvsync 0\n"
              b"LIBGL_ES 2\nLIBGL_FB 3\nLIBGL_GL 21\nj1buttona 2\n")
    put("ombril_settings/layer", b"\x00" + ombril)
    put("ombril_settings/library", b"\x01" + ombril + b"LIBGL_COPY 1\nLIBGL_FBOMAKECURRENT 0\n")
    # Crosshairs: image number, then a text or PNG file.
    text = b"".join((b"       #       " if y != 7 else b"###############") + b"\n" for y in range(15))
    put("crosshair/text", b"\x05" + text)
    grey = [bytes(v for x in range(15) for v in ((255, 255) if x == y or x == 14 - y else (0, 0))) for y in range(15)]
    put("crosshair/png-grey", b"\x06" + png_image(15, 15, grey))
    pal = [bytes(1 if x == 7 or y == 7 else 0 for x in range(15)) for y in range(15)]
    put("crosshair/png-palette", b"\x07" + png_image(15, 15, pal, [b"\x00\x00\x00", b"\xff\xff\xff"], b"\x00"))
    # Battery: kind, size code, length, battery file, clock length, clock file, port pairs.
    srm = pattern(2048, 7)
    put("battery/lorom", b"\x00\x01" + struct.pack(">H", len(srm)) + srm + b"\x00")
    rtc = bytes(range(1, 21))
    ports = b"".join(bytes([op, v]) for op, v in [(1, 0x0E), (1, 0x04), (1, 0x0D), (0, 0), (0, 0), (1, 0x0E),
                                                  (1, 0x00), (1, 0x05), (1, 0x09), (1, 0x0D)])
    put("battery/srtc", b"\x02\x01" + struct.pack(">H", 2048) + srm + bytes([len(rtc)]) + rtc + ports)
    spc_ports = b"".join(bytes([op, v]) for op, v in [(3, 1), (3, 0x03), (1, 0x0C), (0, 0), (2, 0), (0, 0)])
    put("battery/spc7110", b"\x03\x03" + struct.pack(">H", 8192) + pattern(8192, 8) + bytes([len(rtc)]) + rtc + spc_ports)
    # MSU-1: flags, data file, audio file (loose), or an archive; then port pairs.
    data = pattern(600, 9)
    pcm = b"MSU1" + struct.pack("<I", 10) + pattern(400, 10)
    msu_ports = bytes([0x00, 0x10, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x08, 0, 0x09, 0, 0x09, 0,
                       0x04, 0x00, 0x05, 0x00, 0x06, 0xFF, 0x07, 0x03, 0x10, 0x20, 0x18, 0, 0x08, 0,
                       0x07, 0x01, 0x10, 0x40, 0x04, 0x01, 0x05, 0x00, 0x07, 0x03, 0x10, 0x40, 0x0a, 0])
    put("msu1/loose", b"\x00" + struct.pack(">H", len(data)) + data + struct.pack(">H", len(pcm)) + pcm + msu_ports)
    z = zip_archive([("game.msu", data), ("game-0.pcm", pcm), ("game-1.pcm", pcm)])
    put("msu1/archive", b"\x01" + struct.pack(">H", len(z)) + z + b"\x00\x00" + msu_ports)
    # BS-X: channel, file length, file (22-byte packets), register pairs.
    packets = b"".join(bytes([0x10 | (i == 0) * 0x80 | (i == 3) * 0x01]) + pattern(21, 20 + i) for i in range(4))
    bsx_ports = b"".join(bytes([op, v]) for op, v in [(0x80 | 0x0A, 0x01), (2, 0), (3, 0), (4, 0), (4, 0), (5, 0),
                                                      (2, 0), (3, 0), (4, 0), (0x80 | 0x11, 1), (8, 0), (9, 0),
                                                      (10, 0), (11, 0)])
    put("bsx/stream", b"\x01\x21" + struct.pack(">H", len(packets)) + packets + bsx_ports)
    # quorvel.conf with the controls section of the compositing build.
    conf = (b"[ROM]\nLoROM = FALSE\nPAL = false\n[Sound]\nRate = 44100\nInterpolationMethod = 3\n"
            b"[Display]\nMessageDisplayTime = 60\n[Settings]\nFrameSkip = 3\n"
            b"[Controls]\nPort1 = pad1\nPort2 = mp5:1234\nMouse1Crosshair = 2 White/Black\n"
            b"SuperscopeCrosshair = 5 Red Blue\nSuperscopeMaster = true\nMP5Master = false\n"
            b"[Hack]\nSuperFXClockMultiplier = 120\n[Netplay]\nServer = 127.0.0.1\nPort = 6096\n"
            b"[Unix]\nSoundBufferSize = 100\n"
            b"[Driver written by Velmoor for AmigaOS4/P96 Compositing Controls]\n"
            b"K00:a = Joypad1 A\nK00:SDLK_q = Joypad1 Start\nJ00:B0 = Joypad2 B\nJ00:Axis1 = Joypad1 Axis Up/Down T=50%\n"
            b"M1:Pointer = Pointer Mouse1\nK00:F10 = QuickSave000\n")
    put("conf/full", conf)


def netserver_seeds():
    def msg(seq, opcode, number, payload=b""):
        return b"C" + bytes([seq & 0xFF, opcode]) + struct.pack(">I", number) + payload

    def hello(seq, name):
        payload = struct.pack(">I", 16639) + name + b"\x00"
        return msg(seq, 0, 7 + len(payload), payload)

    def client(stream):
        return struct.pack(">H", len(stream)) + stream

    one = hello(0, b"DEMO") + msg(1, 8, 0) + b"".join(msg(2 + k, 1, 0x8000 | k) for k in range(6))
    two = hello(0, b"DEMO") + msg(1, 11, 0) + msg(2, 10, 0) + msg(3, 8, 0) + msg(4, 3 | 0x80, 0) + msg(5, 3, 0)
    put("netserver/one-player", b"\x00" + client(one))
    put("netserver/three-players", b"\x06" + client(one) + client(two) + client(hello(0, b"OTHER") + msg(1, 9, 0)))
    put("netserver/reset-sync", b"\x09" + client(one) + client(hello(0, b"DEMO") + msg(1, 8, 0) + msg(7, 1, 5)))
    put("netserver/cut-hello", b"\x01" + client(one) + client(msg(0, 0, 65536) + b"abcdefghij"))


if __name__ == "__main__":
    ips_seeds()
    ups_seeds()
    bps_seeds()
    lzma_seeds()
    jma_seeds()
    reader_seeds()
    netserver_seeds()
