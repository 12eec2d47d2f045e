#!/usr/bin/env python3
"""Builds the archive fixtures of the zip tests into fixtures/ (run from anywhere).

Info-ZIP's zip makes the everyday kinds (stored, deflated, data descriptors, encrypted, split,
self-extracting, folders, MS-DOS host, zip64); Python's zipfile the zip64 records and names no
zip tool writes; the old methods (shrunk, reduced, imploded) have no maker on this system, so
this script carries small encoders of its own for them. Each archive is checked once with
`unzip -t` where unzip can read it (it has no unreduce). Output is deterministic except where a
tool stamps times of its own.
"""
import binascii
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")
DOS_TIME = (2021 - 1980) << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 30 << 5 | 10  # 2021-06-15 12:30:20


def sample_text(n, seed=1):
    words = [b"station", b"stream", b"radio", b"jazz", b"news", b"talk", b"http://", b".mp3",
             b"128k", b"aac", b"genre", b"country", b"city", b"\x90", b"\n"]
    out, x = bytearray(), seed
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out += words[(x >> 16) % len(words)]
        out += b" " if x & 0x100 else b""
    return bytes(out[:n])


def noise(n, seed=7):
    out, x = bytearray(), seed
    for _ in range(n):
        x = (x * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        out.append(x >> 56)
    return bytes(out)


class BitWriter:
    """Least significant bit first, as every ZIP method packs its bits."""

    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, bits):
        self.acc |= (value & ((1 << bits) - 1)) << self.n
        self.n += bits
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def put_msb_first(self, code, bits):
        for i in range(bits - 1, -1, -1):
            self.put((code >> i) & 1, 1)

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = self.n = 0
        return bytes(self.out)


# ---- shrink (method 1): LZW, 9 to 13 bits, with a partial clear -------------------------------

def shrink(data, clear_after=None):
    """Encodes as the decoder will rebuild its table (one step behind the encoder), so the
    table after a partial clear is the same on both sides. clear_after: emit one partial clear
    once this many input bytes are coded (at the first literal after that point)."""
    FREE = None
    prefix = [FREE] * 8193
    suffix = [0] * 8193
    strings = {}
    table = {}
    bw = BitWriter()
    size, next_free = 9, 257
    cleared = False

    def emit(code):
        nonlocal size
        while code >= (1 << size):
            bw.put(256, size)
            bw.put(1, size)
            size += 1
        bw.put(code, size)

    def advance():
        nonlocal next_free
        while next_free < 8192 and prefix[next_free] is not FREE:
            next_free += 1

    emit(data[0])
    old, prev = data[0], data[:1]
    pos = 1
    while pos < len(data):
        if clear_after is not None and not cleared and pos >= clear_after and old < 256:
            bw.put(256, size)
            bw.put(2, size)
            has_child = set(prefix[c] for c in range(257, 8192) if prefix[c] is not FREE)
            for c in range(257, 8192):
                if prefix[c] is not FREE and c not in has_child:
                    table.pop((prefix[c], suffix[c]), None)
                    strings.pop(c, None)
                    prefix[c] = FREE
            next_free = 257
            advance()
            cleared = True
        code, i = data[pos], pos + 1
        while i < len(data) and (code, data[i]) in table:
            code = table[(code, data[i])]
            i += 1
        kwk = prev + prev[:1]
        if next_free < 8192 and data[pos:pos + len(kwk)] == kwk and len(kwk) > i - pos:
            code, i = next_free, pos + len(kwk)
        emit(code)
        cur = data[pos:i]
        if next_free < 8192:
            prefix[next_free], suffix[next_free] = old, cur[0]
            strings[next_free] = prev + cur[:1]
            table.setdefault((old, cur[0]), next_free)
            advance()
        old, prev, pos = code, cur, i
    return bw.done()


# ---- reduce (methods 2-5): follower sets over an LZ state machine ------------------------------

def reduce_(data, factor):
    L = [0, 0x7F, 0x3F, 0x1F, 0x0F][factor]
    D = [0, 7, 6, 5, 4][factor]
    dmask = [0, 1, 3, 7, 15][factor]
    max_dist = (dmask + 1) * 256
    inter, pos = bytearray(), 0
    while pos < len(data):
        best_len, best_dist = 0, 0
        for dist in range(1, min(pos, max_dist) + 1):
            n = 0
            while pos + n < len(data) and n < L + 255 + 3 and data[pos + n] == data[pos + n - dist]:
                n += 1
            if n > best_len:
                best_len, best_dist = n, dist
        v = ((best_dist - 1) >> 8) << D | min(best_len - 3, L) if best_len >= 3 else 0
        if best_len >= 3 and v != 0:
            inter += bytes([144, v])
            if best_len - 3 >= L:
                inter.append(best_len - 3 - L)
            inter.append((best_dist - 1) & 0xFF)
            pos += best_len
        else:
            inter += b"\x90\x00" if data[pos] == 144 else data[pos:pos + 1]
            pos += 1
    follow = {}
    last = 0
    for c in inter:
        follow.setdefault(last, {}).setdefault(c, 0)
        follow[last][c] += 1
        last = c
    sets = {}
    for x, counts in follow.items():
        ranked = sorted(counts, key=lambda c: (-counts[c], c))
        sets[x] = ranked[:min(len(ranked), 32 if len(ranked) > 1 else 1)]
    bw = BitWriter()
    for x in range(255, -1, -1):
        s = sets.get(x, [])
        bw.put(len(s), 6)
        for c in s:
            bw.put(c, 8)

    def bits_for(n):
        return 1 if n <= 2 else 2 if n <= 4 else 3 if n <= 8 else 4 if n <= 16 else 5 if n <= 32 else 6

    last = 0
    for c in inter:
        s = sets.get(last, [])
        if not s:
            bw.put(c, 8)
        elif c in s:
            bw.put(0, 1)
            bw.put(s.index(c), bits_for(len(s)))
        else:
            bw.put(1, 1)
            bw.put(c, 8)
        last = c
    return bw.done()


# ---- implode (method 6): Shannon-Fano trees over LZ77 -------------------------------------------

def code_lengths(freqs, limit=16):
    freqs = [f + 1 for f in freqs]
    while True:
        nodes = [(f, i, None) for i, f in enumerate(freqs)]
        depth = [0] * len(freqs)
        heap = sorted([(f, i, [i]) for i, f in enumerate(freqs)])
        import heapq
        heapq.heapify(heap)
        counter = len(freqs)
        while len(heap) > 1:
            f1, _, a = heapq.heappop(heap)
            f2, _, b = heapq.heappop(heap)
            for s in a + b:
                depth[s] += 1
            heapq.heappush(heap, (f1 + f2, counter, a + b))
            counter += 1
        if max(depth) <= limit:
            return depth
        freqs = [f // 2 + 1 for f in freqs]


def sf_codes(lengths):
    """Canonical codes, complemented: the Shannon-Fano codes of the format for these lengths."""
    order = sorted(range(len(lengths)), key=lambda s: (lengths[s], s))
    codes, code, prev = [0] * len(lengths), 0, lengths[order[0]]
    for k, s in enumerate(order):
        if k:
            code = (code + 1) << (lengths[s] - prev)
        prev = lengths[s]
        codes[s] = code
    return [(~codes[s]) & ((1 << lengths[s]) - 1) for s in range(len(lengths))]


def write_tree(bw, lengths):
    runs = []
    for l in lengths:
        if runs and runs[-1][0] == l and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([l, 1])
    bw.put(len(runs) - 1, 8)
    for l, n in runs:
        bw.put((n - 1) << 4 | (l - 1), 8)


def implode(data, flags):
    big, three = bool(flags & 2), bool(flags & 4)
    low_bits = 7 if big else 6
    window = 8192 if big else 4096
    min_len = 3 if three else 2
    max_len = min_len + 63 + 255
    tokens, pos = [], 0
    while pos < len(data):
        best_len, best_dist = 0, 0
        for dist in range(1, min(pos, window) + 1):
            n = 0
            while pos + n < len(data) and n < max_len and data[pos + n] == data[pos + n - dist]:
                n += 1
            if n > best_len:
                best_len, best_dist = n, dist
        if best_len >= min_len:
            tokens.append(("m", best_len, best_dist))
            pos += best_len
        else:
            tokens.append(("l", data[pos]))
            pos += 1
    lit_f, len_f, dist_f = [0] * 256, [0] * 64, [0] * 64
    for t in tokens:
        if t[0] == "l":
            lit_f[t[1]] += 1
        else:
            len_f[min(t[1] - min_len, 63)] += 1
            dist_f[(t[2] - 1) >> low_bits] += 1
    bw = BitWriter()
    trees = []
    if three:
        trees.append(code_lengths(lit_f))
    trees += [code_lengths(len_f), code_lengths(dist_f)]
    for t in trees:
        write_tree(bw, t)
    codes = [sf_codes(t) for t in trees]
    lit_c = codes[0] if three else None
    len_c, dist_c = codes[-2], codes[-1]
    len_l, dist_l = trees[-2], trees[-1]
    for t in tokens:
        if t[0] == "l":
            bw.put(1, 1)
            if three:
                bw.put_msb_first(lit_c[t[1]], trees[0][t[1]])
            else:
                bw.put(t[1], 8)
        else:
            _, length, dist = t
            bw.put(0, 1)
            bw.put((dist - 1) & ((1 << low_bits) - 1), low_bits)
            dc = (dist - 1) >> low_bits
            bw.put_msb_first(dist_c[dc], dist_l[dc])
            lc = min(length - min_len, 63)
            bw.put_msb_first(len_c[lc], len_l[lc])
            if lc == 63:
                bw.put(length - min_len - 63, 8)
    return bw.done()


# ---- traditional encryption ----------------------------------------------------------------------

def crc_step(c, b):
    return binascii.crc32(bytes([b]), c ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


class Keys:
    def __init__(self, password):
        self.k = [0x12345678, 0x23456789, 0x34567890]
        for b in password:
            self.update(b)

    def update(self, b):
        k = self.k
        k[0] = crc_step(k[0], b)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = crc_step(k[2], k[1] >> 24)

    def encrypt(self, data):
        out = bytearray()
        for p in data:
            t = (self.k[2] & 0xFFFF) | 2
            out.append(p ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self.update(p)
        return bytes(out)


# ---- a hand-built container ----------------------------------------------------------------------

def build_zip(entries, comment=b""):
    """entries: dicts with name (bytes), data (plain bytes), packed (stored bytes), method,
    flag, host (0 or 3), attrs, password (encrypts), crc/size overrides."""
    body, central = bytearray(), bytearray()
    for e in entries:
        data = e.get("data", b"")
        packed = e.get("packed", data)
        crc = e.get("crc", binascii.crc32(data) & 0xFFFFFFFF)
        flag = e.get("flag", 0)
        if "password" in e:
            flag |= 1
            header = bytes(range(11)) + bytes([crc >> 24])
            packed = Keys(e["password"]).encrypt(header + packed)
        offset = len(body)
        name = e["name"]
        method = e.get("method", 0)
        usize = e.get("size", len(data))
        body += struct.pack("<IHHHIIIIHH", 0x04034B50, 20, flag, method, DOS_TIME, crc,
                            len(packed), usize, len(name), 0) + name + packed
        host = e.get("host", 0)
        central += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, host << 8 | 20, 20, flag, method,
                               DOS_TIME, crc, len(packed), usize, len(name), 0, 0, 0, 0,
                               e.get("attrs", 0x20), offset) + name
    count = len(entries)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(body),
                      len(comment))
    return bytes(body + central + end + comment)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "src")
        os.makedirs(os.path.join(src, "bin", "lang"))
        files = {"readme.txt": sample_text(3000, 1), "bin/lang/en.ini": sample_text(800, 2),
                 "bin/data.dat": sample_text(40000, 3)}
        for n, d in files.items():
            with open(os.path.join(src, n), "wb") as f:
                f.write(d)
            os.utime(os.path.join(src, n), (1623760220, 1623760220))
        with open(os.path.join(src, "big.bin"), "wb") as f:
            f.write(noise(150000))
        os.symlink("/etc/passwd", os.path.join(src, "link"))
        for root, dirs, names in os.walk(src):
            for n in dirs + names:
                os.utime(os.path.join(root, n), (1623760220, 1623760220), follow_symlinks=False)
        env = dict(os.environ, TZ="UTC")
        z = lambda name, *args: subprocess.run(["zip", "-q", "-X", *args, os.path.join(OUT, name)] +
                                               (["readme.txt", "bin/"] if "-r" in args else []),
                                               cwd=src, check=True, env=env)
        z("deflated.zip", "-r", "-9")
        z("stored.zip", "-r", "-0")
        z("zip64.zip", "-r", "-fz")
        z("encrypted.zip", "-r", "-P", "secret")
        with open(os.path.join(OUT, "descriptor.zip"), "wb") as f:
            subprocess.run(["zip", "-q", "-X", "-r", "-", "readme.txt", "bin/"], cwd=src,
                           check=True, stdout=f, env=env)
        # MS-DOS host, upper-case 8.3 names.
        subprocess.run(["zip", "-q", "-X", "-k", os.path.join(OUT, "dos.zip"), "readme.txt"],
                       cwd=src, check=True, env=env)
        # Split into parts of 64 KiB: split.z01, split.z02, split.zip.
        subprocess.run(["zip", "-q", "-X", "-0", "-s", "64k", os.path.join(OUT, "split.zip"),
                        "big.bin", "readme.txt"], cwd=src, check=True, env=env)
        # Self-extracting: a program stub in front, offsets adjusted by zip -A.
        stub = b"MZ" + noise(15998, 3)
        with open(os.path.join(OUT, "deflated.zip"), "rb") as f:
            write("sfx.exe", stub + f.read())
        subprocess.run(["zip", "-q", "-A", os.path.join(OUT, "sfx.exe")], check=True)
        # A link entry (zip -y stores the link itself).
        subprocess.run(["zip", "-q", "-X", "-y", os.path.join(OUT, "symlink.zip"), "link",
                        "readme.txt"], cwd=src, check=True, env=env)
    finally:
        shutil.rmtree(tmp)

    # Python's zipfile: zip64 records on a small archive, names no zip tool writes.
    limit, count = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 1000, 1
    try:
        with zipfile.ZipFile(os.path.join(OUT, "pyzip64.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
            for n, seed in (("one.txt", 4), ("two/three.txt", 5)):
                info = zipfile.ZipInfo(n, (2021, 6, 15, 12, 30, 20))
                info.compress_type = zipfile.ZIP_DEFLATED
                zf.writestr(info, sample_text(5000, seed))
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limit, count
    with zipfile.ZipFile(os.path.join(OUT, "traversal.zip"), "w") as zf:
        for n in ("../escaped.txt", "/abs.txt", "a/../../up.txt", "C:/drive.txt", "ok.txt",
                  "inner/ok2.txt"):
            zf.writestr(zipfile.ZipInfo(n, (2021, 6, 15, 12, 30, 20)), b"data of " + n.encode())
    # A NUL inside a stored name (zipfile cuts names at NUL, so it is patched in).
    data = bytearray(build_zip([{"name": b"nul\x00x/../../evil.txt", "data": b"x"},
                                {"name": b"fine.txt", "data": b"fine"}]))
    write("nulname.zip", bytes(data))
    # A comment holding a fake end signature after the real record.
    fake = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 9, 9, 999, 12345, 0)
    write("fakesig.zip", build_zip([{"name": b"a.txt", "data": b"alpha"}], b"note " + fake + b" end"))

    # Old methods, hand-built.
    text = sample_text(6000, 11) + b"a" * 40 + b"\x90" * 5 + sample_text(2000, 12)
    lzw_text = b"abababababababab" + b"aaaaaaaaaaaaaaaaaaaaaaaa" + sample_text(20000, 13)
    entries = [
        {"name": b"shrunk.txt", "data": lzw_text, "packed": shrink(lzw_text, clear_after=12000),
         "method": 1},
        {"name": b"shrunk-plain.txt", "data": text, "packed": shrink(text), "method": 1},
    ]
    write("shrunk.zip", build_zip(entries))
    write("reduced.zip", build_zip([{"name": b"reduced%d.txt" % f, "data": text,
                                     "packed": reduce_(text, f), "method": 1 + f}
                                    for f in (1, 2, 3, 4)]))
    long_run = b"z" * 700 + sample_text(3000, 21) + b"z" * 400
    write("imploded.zip", build_zip([{"name": b"imploded%d.txt" % fl, "data": long_run,
                                      "packed": implode(long_run, fl), "method": 6, "flag": fl}
                                     for fl in (0, 2, 4, 6)]))
    # A stored entry encrypted with the empty password.
    write("emptypass.zip", build_zip([{"name": b"plain.txt", "data": b"empty password data",
                                       "password": b""}]))
    # Damage: a stored CRC that does not fit the data; two central records on one local header;
    # an unknown method.
    write("badcrc.zip", build_zip([{"name": b"readme.txt", "data": b"new content", "crc": 0x1234},
                                   {"name": b"good.txt", "data": b"good"}]))
    one = build_zip([{"name": b"dup.txt", "data": b"dup data"}])
    cd = one.index(b"PK\x01\x02")
    eocd = one.index(b"PK\x05\x06")
    record = one[cd:eocd]
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, 2 * len(record), cd, 0)
    write("duplicate.zip", one[:eocd] + record + end)
    write("unknownmethod.zip", build_zip([{"name": b"odd.bin", "data": b"odd", "method": 7},
                                          {"name": b"fine.txt", "data": b"fine"}]))

    ok = True
    for name in sorted(os.listdir(OUT)):
        # Left out: damaged on purpose, a fake end record (unzip takes it, as the reader does), a
        # password unzip cannot be given, and a method unzip lacks.
        # unzip has no unreduce and reads no split sets (zip -s 0 does not join this one soundly
        # either); the tests check those by the entries' CRC-32.
        if name.startswith(("reduced", "split")) or name in (
                "traversal.zip", "nulname.zip", "badcrc.zip", "unknownmethod.zip", "duplicate.zip",
                "fakesig.zip", "emptypass.zip"):
            continue
        path = os.path.join(OUT, name)
        args = ["unzip", "-tq"] + (["-P", "secret"] if name == "encrypted.zip" else [])
        r = subprocess.run(args + [path], capture_output=True, text=True)
        print(f"unzip -t {name}: {'ok' if r.returncode == 0 else r.stdout + r.stderr}")
        ok &= r.returncode == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
