"""What must hold of the files whenever the monkey looks: each one the
program wrote is whole, no temporary file of a save is left, and what no
save replaced is as it was."""

import os
import re
import struct

from scratch import fingerprint, regular_files

POSITION_KEYS = ("topleft.rel", "topleft.img", "bottomright.rel", "bottomright.img", "iter", "r", "g", "b")
_INTEGER_KEYS = {"iter", "r", "g", "b"}
# A save writes "<target>.XXXXXX" beside its target and renames it over.
_TEMPORARY = re.compile(r"^.+\.[A-Za-z0-9]{6}$")
_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def position_problem(data: bytes):
    """None when the [window] section holds all eight keys, the numbers'
    with numbers; a coordinate's is the field's text, which may be empty."""
    # The program keeps the line ends a file has, CR alone included.
    lines = re.split(rb"\r\n|\r|\n", data)
    values, inside = {}, False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith(b"["):
            inside = stripped.lower() == b"[window]"
            continue
        if inside and b"=" in line:
            key, _, value = line.partition(b"=")
            values.setdefault(key.strip().decode("latin-1").lower(), value.strip())
    missing = [k for k in POSITION_KEYS if k not in values]
    if missing:
        return "position file without " + ", ".join(missing)
    for key in _INTEGER_KEYS:
        if not re.fullmatch(rb"-?\d+", values[key]):
            return f"position file with {key}={values[key][:40]!r}"
    return None


def bmp_problem(data: bytes):
    if len(data) < 54:
        return f"picture of {len(data)} bytes, shorter than its headers"
    size, = struct.unpack_from("<I", data, 2)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    row = (abs(width) * bits // 8 + 3) // 4 * 4
    expected = 54 + row * abs(height)
    if size != len(data) or expected != len(data):
        return f"picture of {len(data)} bytes; its header says {size}, its size {width}x{height}x{bits} {expected}"
    return None


def png_problem(data: bytes):
    if len(data) < 8 + 25 + 12 or data[12:16] != b"IHDR":
        return "PNG without its IHDR chunk"
    if data[-12:-8] != b"\x00\x00\x00\x00" or data[-8:-4] != b"IEND":
        return "PNG that does not end with IEND"
    return None


def written_file_problem(path: str):
    """None when the file is a whole position file or a whole picture."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        return f"unreadable: {error}"
    if position_problem(data) is None:
        return None
    if data.startswith(b"BM"):
        return bmp_problem(data)
    if data.startswith(_PNG_SIGNATURE):
        return png_problem(data)
    return position_problem(data) if path.endswith(".pos") else "neither a position file nor a picture"


class FileChecks:
    """Remembers every regular file's fingerprint as the fixtures left it;
    a file that differs since must be whole."""

    def __init__(self, root: str, original: dict):
        self.root = root
        self.original = original
        self._seen = {}

    @staticmethod
    def snapshot(root: str) -> dict:
        return {path: fingerprint(path) for path in regular_files(root)}

    def problems(self) -> list:
        found = []
        for path in regular_files(self.root):
            name = os.path.basename(path)
            if path.startswith(os.path.join(self.root, "sanitizer")) or "/home/" in path or path.endswith(".log"):
                continue
            if path not in self.original and _TEMPORARY.match(name) and not name.endswith((".pos", ".bmp", ".png")):
                found.append(f"temporary file left: {path}")
                continue
            now = fingerprint(path)
            if now == self.original.get(path) or now == self._seen.get(path):
                continue
            problem = written_file_problem(path)
            if problem:
                found.append(f"{path}: {problem}")
            else:
                self._seen[path] = now
        return found
