"""The texts the monkey types and pastes into the fields: numbers as a person
writes them and everything a reader must refuse or survive."""

import random

# Digits of a point near the spiral of the seahorse valley, enough for the
# deepest views the fields take.
_DEEP_HEAD = "-0.7436438870371587047"


def deep_digits(rng: random.Random, count: int) -> str:
    """A deep-view text: the head above and `count` more digits."""
    return _DEEP_HEAD + "".join(rng.choice("0123456789") for _ in range(count))


# Fixed texts; {sep} becomes the decimal separator of the session's locale
# or the other one, at random.
_FIXED = [
    "-2", "0{sep}5", "-1{sep}25", "1{sep}25", "0", "-0", "1e-300", "-1E+300",
    "1E4000", "-1e4000", "1e-4000", "NaN", "nan", "-nan", "inf", "-Inf",
    "INFINITY", "1.#INF", "0x1p3", "1{sep}{sep}2", "{sep}", "-", "+", "e5",
    "1e", "  3 ", "\t-1", "12345678901234567890123456789",
    "0{sep}00000000000000000000000000000000000000000000000000000000001",
    "2147483647", "-2147483648", "2147483648", "4294967296", "-1", "3", "4",
    "99", "007", "1 000", "1,5", "1.5", "٣", "１２", "−1", "½", "ž", "日本",
    "\U0001F600", "a\u0301", "\u202e12", "<b>1</b>", "<img src=/dev/zero>",
    "%s%n%x", "'\"`;|&$(id)", "\\", "C:\\x",
]

_CONTROL = "".join(chr(c) for c in range(1, 32)) + "\x7f\x85\u2028\u2029"


def hostile_text(rng: random.Random, separator: str) -> str:
    """One text for a field, sometimes harmless, mostly not."""
    kind = rng.randrange(9)
    sep = separator if rng.random() < 0.7 else ("." if separator == "," else ",")
    if kind <= 2:
        return rng.choice(_FIXED).replace("{sep}", sep)
    if kind == 3:
        return deep_digits(rng, rng.choice([50, 300, 3000])).replace(".", sep)
    if kind == 4:
        return rng.choice(["9", "-", "1e", "x"]) * rng.choice([1000, 19999, 20000, 20001, 70000])
    if kind == 5:
        return "".join(rng.choice(_CONTROL + "0123456789" + sep) for _ in range(rng.randrange(1, 40)))
    if kind == 6:
        head = rng.choice(_FIXED).replace("{sep}", sep)
        return head + rng.choice(["\n", "\r\n", "\r", "\x00", "\t"]) + rng.choice(_FIXED).replace("{sep}", sep)
    if kind == 7:
        return "".join(chr(rng.choice([rng.randrange(0x20, 0x7F), rng.randrange(0xA0, 0x2FFF),
                                      rng.randrange(0xE000, 0xFFFD), rng.randrange(0x10000, 0x10FFFF)]))
                       for _ in range(rng.randrange(1, 30)))
    return str(rng.choice([0, -1, 1, 2, 3, 4, 2147483647, -2147483648, 2147483648, 10 ** 30]))


def integer_text(rng: random.Random) -> str:
    """A text for the limit or a colour field."""
    return rng.choice(["0", "-1", "-5", "1", "3", "4", "7", "30", "1000", "100000", "2147483647",
                       "2147483648", "-2147483648", "-2147483649", "99999999999999999999", "",
                       "1e3", "0x10", "+2", " 2", "2 ", "٢", "3\n", "1\x00"])


def typable(text: str) -> bool:
    """Whether xdotool can type it: no NUL, nothing it would take for a key
    name, not too long to wait for."""
    return "\x00" not in text and len(text) <= 3100
