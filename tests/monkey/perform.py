"""Carries out one action on the running program with real X input, and
checks what the action itself promises: a save that failed left its
target as it was, a dialog and the About box open and close."""

import time

import layout
import windows
from checks import written_file_problem
from scratch import fingerprint


class Failure(Exception):
    pass


class Performer:
    def __init__(self, xinput, resolve):
        self.x = xinput
        # Turns the scratch folder's mark in an action's path into the folder.
        self.resolve = resolve
        self.program = None

    def _screen(self, point):
        ox, oy = self.program.origin
        return ox + point[0], oy + point[1]

    def _focus_main(self):
        if self.x.focused_window() != self.program.window:
            self.x.focus(self.program.window)

    def _click_rect(self, rect, button=1):
        self.x.move(*self._screen(layout.centre(rect)))
        self.x.click(button)

    def _enter_text(self, rect, text, how):
        self._click_rect(rect)
        self.x.key("ctrl+a")
        if how == "paste":
            self.x.set_clipboard(text)
            self.x.key("ctrl+v")
        else:
            self.x.type(text)

    def perform(self, action):
        op = action["op"]
        getattr(self, "_" + op)(action)
        if action.get("pause_ms"):
            time.sleep(action["pause_ms"] / 1000)

    def _move(self, a):
        self.x.move(*self._screen((a["x"], a["y"])))

    def _click(self, a):
        self.x.move(*self._screen((a["x"], a["y"])))
        self.x.click(a["button"], a["repeat"])

    def _key(self, a):
        for _ in range(a["repeat"]):
            self.x.key(a["chord"])

    def _type(self, a):
        self._enter_text(layout.TEXT_FIELDS[a["field"]], a["text"], "type")
        if a["enter"]:
            self.x.key("Return")

    def _paste(self, a):
        self._enter_text(layout.TEXT_FIELDS[a["field"]], a["text"], "paste")
        if a["enter"]:
            self.x.key("Return")

    def _spin(self, a):
        self._enter_text(layout.SPIN_FIELDS[a["field"]], a["text"], a["how"])
        self.x.key("Return" if a["enter"] else "Tab")

    def _open(self, ask, title, what):
        """Asks for a window until it comes: an error a render showed meanwhile
        may be in the way, and is closed."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            ask()
            window = windows.window_with_title(self.x, self.program, title, 6)
            if window is not None:
                return window
            windows.close_all(self.x, self.program)
            # A popup menu has no name to be closed by, and takes the keys.
            self.x.key("Escape")
        raise Failure(f"{what} did not appear within 30 s of asking for it")

    def _dialog(self, a):
        shortcut, title = layout.DIALOGS[a["which"]]

        def ask():
            if a["via"] == "button":
                self._click_rect(layout.BUTTONS[a["which"]])
            else:
                self._focus_main()
                self.x.key(shortcut)

        dialog = self._open(ask, title, f"the dialog titled {title}")
        if not self.x.wait_for_focus(dialog, 5):
            self.x.focus(dialog)
        if a["answer"] == "cancel":
            self.x.key("Escape")
            return
        path = self.resolve(a["path"])
        before = fingerprint(path)
        # The name field has the focus and may hold the last name.
        self.x.key("ctrl+a")
        if a["how"] == "paste":
            self.x.set_clipboard(path)
            self.x.key("ctrl+v")
        else:
            self.x.type(path)
        self.x.key("Return")
        # A refused file says so in a message box of the program's name. A
        # render can show one at the same moment: a draw lets the input
        # waiting before it through first, so a click on a save button just
        # after an Enter saves before that draw fails. A whole file where
        # the box appeared is therefore a save that worked; anything else
        # changed is a failed save that touched its target.
        error = windows.window_with_title(self.x, self.program, layout.ERROR_TITLE, 2.5)
        if error is not None and a["which"] != "loadPosition":
            after = fingerprint(path)
            if after != before:
                problem = written_file_problem(path) if after and after[0] != "kind" else "not a regular file"
                if problem:
                    raise Failure(f"saving to {path} failed but changed it: {before} -> {after} ({problem})")

    def _about(self, a):
        def ask():
            if a["via"] == "button":
                self._click_rect(layout.BUTTONS["about"])
            else:
                self._focus_main()
                self.x.key("F1")

        box = self._open(ask, layout.ABOUT_TITLE, "the About box")
        how = a["close"]
        if how in ("Escape", "Return"):
            if not self.x.wait_for_focus(box, 5):
                self.x.focus(box)
            if how == "Escape":
                # Esc leaves the box up; Enter on OK, which keeps the focus,
                # closes it then. A box Esc closed would be gone by now
                # (a later close is not caught, and harms nothing).
                self.x.key("Escape")
                time.sleep(0.5)
                if windows.window_with_title(self.x, self.program, layout.ABOUT_TITLE, 0) is None:
                    raise Failure("Esc closed the About box")
            self.x.key("Return")
        elif how == "ok":
            origin = self.x.client_origin(box)
            if origin:
                ok = layout.centre(layout.ABOUT_OK)
                self.x.move(origin[0] + ok[0], origin[1] + ok[1])
                self.x.click(1)
        else:
            self.x.request_close(box)
        deadline = time.monotonic() + 10
        while windows.window_with_title(self.x, self.program, layout.ABOUT_TITLE, 0) is not None:
            if time.monotonic() > deadline:
                raise Failure(f"the About box did not close with {how} within 10 s")
            time.sleep(0.1)

    def request_close(self, how):
        if how == "wm":
            self.x.request_close(self.program.window)
            return
        self._focus_main()
        # openbox closes the active window on Alt+F4 with the same request.
        self.x.key(how)

    def start_render(self):
        self._click_rect(layout.BUTTONS["draw"])
