"""Keeps the program's modal windows from wedging the run: finds every named
window of the program besides the main one and asks it to close, the
topmost first (a window under a modal one ignores the request until that
one is gone)."""

import re
import time

import layout

_MAIN = re.compile(r"^Quelvora v 1\.2$")


class Wedged(Exception):
    pass


def other_windows(xinput, program):
    """(id, name) of the program's shown windows other than the main one;
    tooltips and popup menus have no names and close by themselves."""
    found = []
    for window in xinput.windows(pid=program.process.pid):
        if window == program.window:
            continue
        name = xinput.window_name(window)
        if name and not _MAIN.match(name):
            found.append((window, name))
    return found


def window_with_title(xinput, program, pattern, seconds):
    """The first shown window of the program whose name matches, or None."""
    title = re.compile(pattern)
    deadline = time.monotonic() + seconds
    while True:
        for window, name in other_windows(xinput, program):
            if title.search(name):
                return window
        if time.monotonic() >= deadline or program.ended():
            return None
        time.sleep(0.1)


def is_error_box(name):
    return re.search(layout.ERROR_TITLE, name) is not None


def close_all(xinput, program, seconds=30.0):
    """Closes what is open; returns the names closed. Raises Wedged when a
    window is still there after the time."""
    closed = []
    deadline = time.monotonic() + seconds
    while not program.ended():
        windows = other_windows(xinput, program)
        if not windows:
            return closed
        if time.monotonic() >= deadline:
            raise Wedged("windows that do not close: " + ", ".join(repr(n) for _, n in windows))
        for window, name in windows:
            xinput.request_close(window)
            if name not in closed:
                closed.append(name)
        time.sleep(0.3)
    return closed
