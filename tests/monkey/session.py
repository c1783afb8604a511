"""The virtual X server with openbox, and one run of the program on it: as
root or an unprivileged user, in a locale, perhaps with a limit on the size
of the files it may write, its sanitizers reporting into the scratch
folder."""

import os
import resource
import signal
import subprocess
import time

MAIN_TITLE = r"^Quelvora v 1\.2$"
SCREEN = (1024, 768)


def _die_with_parent():
    import ctypes
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# One desktop and no bindings but those a person needs to work the window:
# openbox's own would switch desktops on a wheel turn over the root window
# and hide the program from the monkey.
_OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


def start_server(folder):
    """Xvfb on a display it picks itself, and openbox on it, its settings in
    the folder."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp",
         "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=_die_with_parent)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not report a display")
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    env = {"DISPLAY": display, "PATH": "/usr/bin:/bin", "HOME": "/nonexistent"}
    rc = os.path.join(folder, "openbox-rc.xml")
    with open(rc, "w") as f:
        f.write(_OPENBOX_RC)
    wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
    # openbox names its check window; the windows come after it.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "^Openbox$"], env=env, capture_output=True)
        if found.returncode == 0 and found.stdout.strip():
            break
        time.sleep(0.1)
    return display, server, wm


def _runtime_folder(root, user):
    """The user's own, as Qt wants it: private to them."""
    import pwd
    folder = os.path.join(root, "runtime-" + user)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    entry = pwd.getpwnam(user)
    os.chown(folder, entry.pw_uid, entry.pw_gid)
    return folder


def stop(process, seconds=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Program:
    """One run of the program. `config` is what the action that started it
    chose: user ("root" or "nobody"), locale, file_limit (bytes or 0)."""

    def __init__(self, binary, display, scratch, config, number, lsan_suppressions, locale_path):
        self.config = config
        self.output_path = os.path.join(scratch.root, f"program-{number}.log")
        env = {
            "DISPLAY": display, "PATH": "/usr/bin:/bin", "HOME": scratch.home,
            "QT_QPA_PLATFORM": "xcb", "QT_QPA_PLATFORMTHEME": "", "BROWSER": "/bin/true",
            "ASAN_OPTIONS": f"log_path={scratch.logs}/asan:detect_leaks=1:abort_on_error=0",
            "LSAN_OPTIONS": f"suppressions={lsan_suppressions}:print_suppressions=0",
            "UBSAN_OPTIONS": f"log_path={scratch.logs}/ubsan:print_stacktrace=1:halt_on_error=1",
        }
        locale = config["locale"]
        if locale.startswith("LANG="):
            env["LANG"] = locale[5:]
        else:
            env["LC_ALL"] = locale
        if "cs_CZ" in locale and locale_path:
            env["LOCPATH"] = locale_path
        argv = [binary] + config.get("arguments", [])
        user = "root"
        if config["user"] != "root" and os.getuid() == 0:
            argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + argv
            user = "nobody"
        env["XDG_RUNTIME_DIR"] = _runtime_folder(scratch.root, user)
        limit = config["file_limit"]

        def prepare():
            _die_with_parent()
            if limit:
                # A write past the limit fails with EFBIG instead of
                # killing, as under a shell's `trap '' XFSZ; ulimit -f`.
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        self.output = open(self.output_path, "wb")
        self.process = subprocess.Popen(argv, env=env, cwd=scratch.work, stdout=self.output,
                                        stderr=subprocess.STDOUT, preexec_fn=prepare)
        self.window = None
        self.origin = None

    def wait_for_window(self, xinput, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            found = xinput.windows(MAIN_TITLE, pid=self.process.pid)
            if found:
                origin = xinput.client_origin(found[0])
                if origin:
                    self.window, self.origin = found[0], origin
                    return True
            time.sleep(0.1)
        return False

    def ended(self):
        return self.process.poll() is not None

    def sanitizer_reported(self):
        if not self.output.closed:
            self.output.flush()
        with open(self.output_path, "rb") as f:
            text = f.read()
        return any(mark in text for mark in (b"runtime error:", b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer"))

    def output_tail(self, lines=40):
        if not self.output.closed:
            self.output.flush()
        with open(self.output_path, "rb") as f:
            # Qt repeats some warnings by the hundred; once is enough.
            kept = list(dict.fromkeys(f.read().splitlines()))
        return b"\n".join(kept[-lines:]).decode("utf-8", "replace")

    def finish(self, seconds, kill=True):
        """The exit status once it ends within the time, else None (and it
        is killed, unless asked not to)."""
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            if not kill:
                return None
            self.process.kill()
            self.process.wait()
            code = None
        self.output.close()
        return code
