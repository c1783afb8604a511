"""The monkey's scratch folder: the files the dialogs are given, made once,
and what each held before the program could touch it."""

import hashlib
import os
import stat
import struct

# A folder deep enough that a dialog going up a few levels stays inside.
FILES = "files"
WORK = os.path.join(FILES, "a", "b")


def bmp_bytes(width: int, height: int, fill: int) -> bytes:
    pixels = bytes([fill, 255 - fill, fill // 2, 0]) * (width * height)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    return header + info + pixels


def position_bytes(left, right, top, bottom, limit, r=1, g=2, b=3) -> bytes:
    return (f"[window]\ntopleft.rel={left}\ntopleft.img={right}\nbottomright.rel={top}\n"
            f"bottomright.img={bottom}\niter={limit}\nr={r}\ng={g}\nb={b}\n").encode()


def _garbage(seed: int, size: int) -> bytes:
    out = bytearray()
    block = seed.to_bytes(8, "little")
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


class Scratch:
    """Paths are absolute. `targets` are what the file dialogs are given."""

    def __init__(self, root: str, deep_text: str):
        self.root = root
        self.files = os.path.join(root, FILES)
        self.work = os.path.join(root, WORK)
        self.logs = os.path.join(root, "sanitizer")
        self.home = os.path.join(root, "home")
        for folder in (self.work, self.logs, self.home):
            os.makedirs(folder, exist_ok=True)
        self._make_fixtures(deep_text)
        # Everyone may write here: sessions alternate between root and an
        # unprivileged user.
        for folder, subfolders, _ in os.walk(root):
            for name in [folder] + [os.path.join(folder, s) for s in subfolders]:
                if not name.endswith("readonly-folder"):
                    os.chmod(name, 0o777)
        self.targets = self._targets()

    def _write(self, name: str, data: bytes, mode: int = 0o666) -> None:
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)

    def _make_fixtures(self, deep_text: str) -> None:
        w = self._write
        w("existing.pos", position_bytes("-1", "0", "-0,5", "0,5", 50, 3, 2, 1))
        w("existing.bmp", bmp_bytes(600, 600, 40))
        w("small.bmp", bmp_bytes(3, 2, 200))
        w("readonly.pos", position_bytes("-2", "0,5", "-1,25", "1,25", 30), 0o444)
        w("readonly.bmp", bmp_bytes(4, 4, 90), 0o444)
        w("deep.pos", position_bytes(deep_text, deep_text + "1", "0,1318259042053", "0,1318259042054", 3000))
        w("long-render.pos", position_bytes("-0,7500001", "-0,7499999", "0,0000001", "0,0000003", 2147483647))
        w("hostile.pos", position_bytes("NaN", "1E4000", "-inf", "0x1p3", -5, 7, -1, 2147483647))
        w("limits.pos", position_bytes("-2", "0,5", "-1,25", "1,25", 0, 4, 4, 4))
        w("garbage.pos", _garbage(1, 5000))
        w("garbage.bmp", _garbage(2, 70000))
        w("lines.pos", b"\r\n".join([b"[window]", b"iter=\x00", b"[window]", b"r=2" * 3000]) + b"\r")
        w("empty.pos", b"")
        w("empty.bmp", b"")
        # Larger than anything the program reads; sparse, so it costs no disk.
        for name in ("huge.pos", "huge.bmp"):
            with open(os.path.join(self.work, name), "wb") as f:
                f.truncate(3 * 1024 ** 3)
        for name in ("fifo.pos", "fifo.bmp"):
            os.mkfifo(os.path.join(self.work, name), 0o666)
        for name in ("folder.pos", "folder.bmp"):
            os.makedirs(os.path.join(self.work, name), exist_ok=True)
        os.symlink("/dev/zero", os.path.join(self.work, "zero.pos"))
        os.symlink("/dev/null", os.path.join(self.work, "null.bmp"))
        os.symlink("nowhere.pos", os.path.join(self.work, "dangling.pos"))
        readonly = os.path.join(self.work, "readonly-folder")
        os.makedirs(readonly, exist_ok=True)
        for name, data in (("inside.pos", position_bytes("-1", "0", "-0,5", "0,5", 40)),
                           ("inside.bmp", bmp_bytes(600, 600, 7))):
            with open(os.path.join(readonly, name), "wb") as f:
                f.write(data)
            os.chmod(os.path.join(readonly, name), 0o666)
        os.chmod(readonly, 0o555)
        w("not-a-folder", b"plain\n")

    def _targets(self) -> list:
        work = self.work
        names = ["existing.pos", "existing.bmp", "small.bmp", "readonly.pos", "readonly.bmp", "deep.pos",
                 "long-render.pos", "hostile.pos", "limits.pos", "garbage.pos", "garbage.bmp", "lines.pos",
                 "empty.pos", "empty.bmp", "huge.pos", "huge.bmp", "fifo.pos", "fifo.bmp", "folder.pos",
                 "folder.bmp", "zero.pos", "null.bmp", "dangling.pos", "readonly-folder/inside.pos",
                 "readonly-folder/inside.bmp", "readonly-folder/new.pos", "readonly-folder/new.bmp",
                 "not-a-folder/x.pos", "missing-folder/x.bmp", "missing.pos", "new", "new.pos", "picture",
                 "picture.bmp", "picture.png", "žluťoučký kůň.pos", "with space.bmp", ".hidden.pos"]
        return [os.path.join(work, n) for n in names] + ["/dev/zero", "/dev/null", "/dev/full"]

    # Actions name the scratch folder by this mark, so that a log replays in
    # another one.
    MARK = "{scratch}"

    def marked(self, path: str) -> str:
        return self.MARK + path[len(self.root):] if path.startswith(self.root + "/") else path

    def resolve(self, text: str) -> str:
        return text.replace(self.MARK, self.root, 1) if text.startswith(self.MARK) else text

    def sanitizer_reports(self) -> list:
        """The sanitizers' logs that hold a report (not only statistics)."""
        found = []
        for name in sorted(os.listdir(self.logs)):
            path = os.path.join(self.logs, name)
            with open(path, "rb") as f:
                text = f.read()
            if b"ERROR:" in text or b"runtime error" in text or b"WARNING:" in text:
                found.append(path)
        return found


def fingerprint(path: str):
    """What a file holds, cheaply for the big ones: None for what is not a
    regular file (or not there)."""
    try:
        info = os.lstat(path)
    except OSError:
        return None
    if not stat.S_ISREG(info.st_mode):
        return ("kind", stat.S_IFMT(info.st_mode))
    if info.st_size > 64 * 1024 * 1024:
        return ("big", info.st_size, info.st_mtime_ns, info.st_ino)
    with open(path, "rb") as f:
        return ("sha256", hashlib.sha256(f.read()).hexdigest())


def regular_files(folder: str):
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            if stat.S_ISREG(os.lstat(path).st_mode):
                yield path
