"""Real X input and window-manager requests: xdotool for the pointer, the
keys and the windows, xclip for the clipboard, WmProtocols (tools/) for
pings and close requests."""

import subprocess
import time


class XInput:
    def __init__(self, display: str, wm_protocols: str):
        self.env = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
        self.wm_protocols = wm_protocols
        self._clipboard = None

    def _run(self, argv, timeout=20, stdin=None):
        try:
            done = subprocess.run(argv, env=self.env, input=stdin, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None

    def xdotool(self, *args, timeout=20):
        return self._run(["xdotool", *map(str, args)], timeout)

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, button, repeat=1):
        self.xdotool("click", "--repeat", repeat, "--delay", 40, button)

    def key(self, chord):
        self.xdotool("key", "--clearmodifiers", chord)

    def type(self, text, delay_ms=2):
        # Long texts take their time: a millisecond a character and more.
        self.xdotool("type", "--delay", delay_ms, "--", text, timeout=60 + len(text) // 20)

    def windows(self, pattern=None, pid=None):
        args = ["search", "--onlyvisible"]
        if pid is not None:
            args += ["--all", "--pid", pid]
        args += ["--name", pattern if pattern is not None else ""]
        found = self.xdotool(*args)
        return [int(w) for w in found.split()] if found else []

    def window_name(self, window):
        name = self.xdotool("getwindowname", window)
        return name.rstrip("\n") if name is not None else None

    def focused_window(self):
        focus = self.xdotool("getwindowfocus")
        return int(focus) if focus and focus.strip().isdigit() else None

    def focus(self, window):
        # Through the window manager, as a click on the window would.
        if self.xdotool("windowactivate", "--sync", window, timeout=5) is None:
            self.xdotool("windowfocus", "--sync", window, timeout=5)

    def wait_for_focus(self, window, seconds=5.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.focused_window() == window:
                return True
            time.sleep(0.05)
        return False

    def client_origin(self, window):
        """Where the window's client area starts on the screen."""
        out = self._run([self.wm_protocols, "origin", str(window)], 5)
        if not out:
            return None
        x, y = out.split()
        return int(x), int(y)

    def ping(self, window, timeout_ms):
        """0: answered; 1: silent; 3: the window takes no pings; else an error."""
        try:
            return subprocess.run([self.wm_protocols, "ping", str(window), str(timeout_ms)], env=self.env,
                                  capture_output=True, timeout=timeout_ms / 1000 + 10).returncode
        except subprocess.TimeoutExpired:
            return 1

    def request_close(self, window):
        self._run([self.wm_protocols, "close", str(window)], 5)

    def set_clipboard(self, text: str):
        """Owns the clipboard with the text until the next one or the end.
        xclip in the foreground, so that it can be stopped."""
        self.drop_clipboard()
        self._clipboard = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-target", "UTF8_STRING", "-i"], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._clipboard.stdin.write(text.encode("utf-8", "surrogatepass"))
        self._clipboard.stdin.close()
        time.sleep(0.05)

    def drop_clipboard(self):
        if self._clipboard is not None:
            self._clipboard.kill()
            self._clipboard.wait()
            self._clipboard = None
