#!/usr/bin/env python3
"""Random input for the real program: seeded actions of pointer, keys,
texts, dialogs and restarts on a virtual X server with openbox, checked as
they go. See README ("Testing and fuzzing") and scripts/monkey.sh.

Exit status 0 when nothing failed; 1 with the seed, the last actions and a
command that replays them when something did."""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

import windows
from actions import ActionSource
from checks import FileChecks
from perform import Failure, Performer
from probe import PingProbe
from scratch import Scratch
from session import Program, start_server, stop
from texts import deep_digits
from xinput import XInput

CHECK_PERIOD_S = 2.0
EXIT_SECONDS = 30
SHOWN_ACTIONS = 200


def parse_arguments():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", required=True)
    p.add_argument("--wm-protocols", required=True, help="tools/WmProtocols as built")
    p.add_argument("--lsan-suppressions", required=True)
    p.add_argument("--seconds", type=float, default=180)
    p.add_argument("--seed", type=int)
    p.add_argument("--replay", help="an actions log to carry out again instead of random actions")
    p.add_argument("--log-dir", required=True, help="where the actions log and a failure's files are kept")
    p.add_argument("--ping-ms", type=int, default=2000)
    return p.parse_args()


def make_locales(root):
    """cs_CZ.UTF-8 compiled into the scratch folder when the system has the
    sources but not the locale; None when it cannot be."""
    folder = os.path.join(root, "locale")
    os.makedirs(folder, exist_ok=True)
    try:
        subprocess.run(["localedef", "-i", "cs_CZ", "-f", "UTF-8", os.path.join(folder, "cs_CZ.UTF-8")],
                       capture_output=True, timeout=120, check=True)
    except (OSError, subprocess.SubprocessError):
        return None
    for parent, subfolders, names in os.walk(folder):
        for name in [parent] + [os.path.join(parent, n) for n in subfolders + names]:
            os.chmod(name, 0o755)
    return folder


def can_drop_privileges(binary):
    if os.getuid() != 0 or shutil.which("setpriv") is None:
        return False
    probe = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test", "-x",
                            binary], capture_output=True)
    return probe.returncode == 0


class Monkey:
    def __init__(self, args):
        self.args = args
        self.seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2 ** 32)
        self.root = tempfile.mkdtemp(prefix="quelvora-monkey-")
        os.chmod(self.root, 0o777)
        self.scratch = Scratch(self.root, deep_digits(random.Random(self.seed), 3000).replace(".", ","))
        self.files = FileChecks(self.scratch.files, FileChecks.snapshot(self.scratch.files))
        self.locale_path = make_locales(self.root)
        self.drop = can_drop_privileges(args.binary)
        self.source = ActionSource(self.seed, [self.scratch.marked(t) for t in self.scratch.targets])
        os.makedirs(args.log_dir, exist_ok=True)
        # A replay keeps its own log, not the one it reads.
        self.log_path = os.path.join(args.log_dir, "replayed.log" if args.replay else "actions.log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.history = []
        self.program = None
        self.sessions = 0
        self.display, self.server, self.wm = start_server(self.root)
        self.x = XInput(self.display, args.wm_protocols)
        self.performer = Performer(self.x, self.scratch.resolve)
        self.probe = PingProbe(self.x, args.ping_ms)
        self.last_check = time.monotonic()

    def record(self, action):
        line = json.dumps(action, ensure_ascii=True)
        self.history.append(line)
        self.log.write(line + "\n")
        self.log.flush()

    def actions(self):
        if self.args.replay:
            with open(self.args.replay, encoding="utf-8") as f:
                for line in f:
                    if line.strip():
                        yield json.loads(line)
            return
        yield self.source.start(self.drop)
        deadline = time.monotonic() + self.args.seconds
        while time.monotonic() < deadline:
            yield self.source.next(self.drop)

    # One run of the program.

    def start(self, config):
        self.sessions += 1
        config = dict(config, arguments=[self.scratch.resolve(a) for a in config.get("arguments", [])])
        self.program = Program(self.args.binary, self.display, self.scratch, config, self.sessions,
                               self.args.lsan_suppressions, self.locale_path)
        self.performer.program = self.program
        if not self.program.wait_for_window(self.x):
            raise Failure(f"the main window did not appear (run {self.sessions}, {config}); the program "
                          f"{'ended with ' + str(self.program.process.returncode) if self.program.ended() else 'runs'}")
        # The first answer can take a while as the window settles in its
        # frame; from then on every one must come in time.
        deadline = time.monotonic() + 60
        while self.x.ping(self.program.window, 2000) != 0:
            if time.monotonic() > deadline or self.program.ended():
                raise Failure(f"the main window did not answer a _NET_WM_PING within 60 s of appearing")
        self.probe.watch(self.program.window)

    def close(self, how="wm", mid_render=False):
        if mid_render:
            self.performer.start_render()
            time.sleep(0.2)
        self.probe.watch(None)
        # A modal window (an error the render showed) keeps the main one
        # from closing: it is closed and the request made again.
        deadline = time.monotonic() + EXIT_SECONDS
        code = None
        while code is None and time.monotonic() < deadline:
            closed = windows.close_all(self.x, self.program)
            if closed:
                self.record({"op": "note", "closed": closed})
            self.performer.request_close(how)
            code = self.program.finish(5, kill=False)
        if code is None:
            code = self.program.finish(0)
        self.check_sanitizers()
        if code is None:
            raise Failure(f"the program still ran {EXIT_SECONDS} s after the close request ({how})")
        if code != 0:
            raise Failure(f"the program ended with status {code} after the close request ({how})")
        self.program = None

    # Checks.

    def check_sanitizers(self):
        reports = self.scratch.sanitizer_reports()
        if reports:
            raise Failure("sanitizer report: " + reports[0])
        # Some reports go to the program's output whatever log_path says.
        if self.program is not None and self.program.sanitizer_reported():
            raise Failure(f"sanitizer report in the program's output: {self.program.output_path}")

    def check_program(self):
        self.check_sanitizers()
        if self.program is not None and self.program.ended():
            raise Failure(f"the program ended by itself with status {self.program.process.returncode}")

    def check_now(self):
        failure = self.probe.failure()
        if failure:
            raise Failure(failure)
        self.check_program()
        problems = self.files.problems()
        if problems:
            # A save renames its file into place; look again once it is surely done.
            time.sleep(1.0)
            problems = self.files.problems()
            if problems:
                raise Failure("; ".join(problems))

    def step(self, action):
        self.record(action)
        op = action["op"]
        if op in ("start", "restart"):
            if self.program is not None:
                self.close(action.get("how", "wm"), action.get("mid_render", False))
            self.start(action["config"])
            return
        try:
            self.performer.perform(action)
            closed = windows.close_all(self.x, self.program)
        except (Failure, windows.Wedged):
            # A window that does not come or go may be the end of the program.
            self.check_program()
            raise
        if closed:
            self.record({"op": "note", "closed": closed})
        if time.monotonic() - self.last_check >= CHECK_PERIOD_S:
            self.check_now()
            self.last_check = time.monotonic()

    def run(self):
        what = f"replaying {self.args.replay}" if self.args.replay else f"seed {self.seed}, {self.args.seconds:g} s"
        print(f"monkey: {what}, scratch folder {self.root}, "
              f"unprivileged runs {'on' if self.drop else 'off'}, "
              f"cs_CZ.UTF-8 {'compiled' if self.locale_path else 'missing'}", flush=True)
        started = time.monotonic()
        count = 0
        try:
            for action in self.actions():
                if action.get("op") == "note":
                    continue
                self.step(action)
                count += 1
            if self.program is not None:
                windows.close_all(self.x, self.program)
                self.close()
            self.check_now()
        except (Failure, windows.Wedged) as failure:
            self.report(failure, count, time.monotonic() - started)
            return 1
        except Exception as error:  # the monkey's own fault: still say how to get here again
            self.report(f"the monkey itself failed: {error!r}", count, time.monotonic() - started)
            raise
        finally:
            self.shutdown()
        print(f"monkey: passed: {count} actions, {self.sessions} runs of the program, {self.probe.pings} pings "
              f"(slowest answer {self.probe.slowest_s:.2f} s) in {time.monotonic() - started:.0f} s ({what})", flush=True)
        return 0

    def report(self, failure, count, seconds):
        print(f"\nmonkey: FAILED after {count} actions, {seconds:.0f} s: {failure}", file=sys.stderr)
        origin = f"replay of {self.args.replay}" if self.args.replay else f"seed {self.seed}"
        print(f"monkey: {origin}; the last {SHOWN_ACTIONS} actions:", file=sys.stderr)
        for line in self.history[-SHOWN_ACTIONS:]:
            print("  " + (line if len(line) <= 300 else line[:300] + "..."), file=sys.stderr)
        for path in self.scratch.sanitizer_reports():
            with open(path, errors="replace") as f:
                print(f"--- {path}\n" + "".join(f.readlines()[:80]), file=sys.stderr)
        if self.program is not None:
            print("--- program output (end):\n" + self.program.output_tail(), file=sys.stderr)
        kept = os.path.join(self.args.log_dir, "scratch")
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(self.root, kept, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if n.startswith(("huge", "fifo"))])
        print(f"monkey: replay: scripts/monkey.sh --replay {self.log_path}\n"
              f"monkey: or the same seed: QUELVORA_MONKEY_SEED={self.seed} scripts/monkey.sh\n"
              f"monkey: the scratch folder as it was: {kept}", file=sys.stderr)

    def shutdown(self):
        self.probe.stop()
        if self.program is not None:
            stop(self.program.process)
        self.x.drop_clipboard()
        stop(self.wm)
        stop(self.server)
        self.log.close()
        # A failure's copy is kept in the log folder.
        shutil.rmtree(self.root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(Monkey(parse_arguments()).run())
