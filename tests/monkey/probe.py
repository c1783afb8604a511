"""Pings the program's main window every two seconds from a thread of its
own, so that a long action does not hide a window that stopped answering."""

import threading
import time

PERIOD_S = 2.0


class PingProbe:
    def __init__(self, xinput, timeout_ms):
        self.x = xinput
        self.timeout_ms = timeout_ms
        self._lock = threading.Lock()
        # Guarded by _lock: the window to ping (None between runs and while
        # one is closing) and the first failure seen.
        self._window = None
        self._failure = None
        self.pings = 0
        self.slowest_s = 0.0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def watch(self, window):
        with self._lock:
            self._window = window

    def failure(self):
        with self._lock:
            return self._failure

    def stop(self):
        self._stop.set()
        self._thread.join()

    def _run(self):
        while not self._stop.wait(PERIOD_S):
            with self._lock:
                window = self._window
            if window is None:
                continue
            started = time.monotonic()
            result = self.x.ping(window, self.timeout_ms)
            took = time.monotonic() - started
            with self._lock:
                if window != self._window:
                    continue  # it closed meanwhile
                self.pings += 1
                self.slowest_s = max(self.slowest_s, took)
                if result == 3:
                    self._failure = "the main window does not list _NET_WM_PING in WM_PROTOCOLS"
                elif result != 0 and self._failure is None:
                    self._failure = (f"the main window did not answer a _NET_WM_PING within "
                                     f"{self.timeout_ms} ms (waited {took:.1f} s)")
