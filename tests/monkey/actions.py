"""Chooses the monkey's next action from the seeded generator alone, never
from what the program shows, so that a seed gives the same actions each
time. An action is a dict that the log keeps as one JSON line."""

import random

import layout
from texts import deep_digits, hostile_text, integer_text, typable

KEY_CHORDS = [
    "Tab", "shift+Tab", "Return", "KP_Enter", "space", "Escape", "alt+Left", "alt+Right", "ctrl+a", "ctrl+c",
    "ctrl+v", "ctrl+x", "ctrl+z", "ctrl+shift+z", "F5", "F1", "ctrl+s", "ctrl+o", "ctrl+shift+s", "Home", "End",
    "Left", "Right", "Up", "Down", "shift+Left", "shift+Right", "shift+Up", "shift+Down", "BackSpace",
    "Delete", "Page_Up", "Page_Down", "minus", "comma", "period", "plus", "e", "E", "0", "1", "2", "3", "4",
    "5", "6", "7", "8", "9", "a", "n", "x", "z", "ctrl+Home", "alt+Up", "alt+Down", "Menu", "shift+F10",
    "Insert", "ctrl+Return", "alt+a", "super", "Caps_Lock",
]
# The keys the window and its controls act on, chosen as often as all the
# others together.
MAIN_KEYS = [
    "Tab", "shift+Tab", "Return", "space", "Escape", "alt+Left", "alt+Right", "ctrl+a", "ctrl+c", "ctrl+v",
    "F5", "F1", "ctrl+s", "ctrl+o", "ctrl+shift+s", "Home", "Left", "Right", "Up", "Down", "shift+Down",
    "BackSpace",
]
# X numbers the secondary button 3, the wheel 4 and 5, Back and Forward 8 and 9.
BUTTONS = [1, 1, 1, 2, 3, 3, 4, 5, 8, 9]
USERS = ["root", "nobody"]
LOCALES = ["cs_CZ.UTF-8", "C.UTF-8", "LANG=cs_CZ.UTF-8"]
# Below a position file's size and below a picture's, so that saves fail
# part-way.
FILE_LIMITS = [0, 120, 1_000_000]
# Targets a save can write, chosen as often as all the others together.
ORDINARY_TARGETS = ("existing.pos", "existing.bmp", "small.bmp", "garbage.bmp", "garbage.pos", "new.pos",
                    "picture", "picture.bmp", "picture.png", "with space.bmp", "readonly-folder/inside.bmp")


def _point_in(rng, rect):
    x, y, w, h = rect
    return x + rng.randrange(w), y + rng.randrange(h)


class ActionSource:
    def __init__(self, seed: int, targets: list):
        self.rng = random.Random(seed)
        self.targets = targets
        self.separator = ","

    def session_config(self, can_drop_privileges: bool) -> dict:
        rng = self.rng
        config = {"user": rng.choice(USERS) if can_drop_privileges else "root",
                  "locale": rng.choice(LOCALES), "file_limit": rng.choice(FILE_LIMITS)}
        if rng.random() < 0.2:
            config["arguments"] = [rng.choice(self.targets)]
        return config

    def start(self, can_drop_privileges: bool) -> dict:
        config = self.session_config(can_drop_privileges)
        self.separator = "." if config["locale"] == "C.UTF-8" else ","
        return {"op": "start", "config": config}

    def _text(self):
        rng = self.rng
        if rng.random() < 0.1:
            return deep_digits(rng, 3000).replace(".", self.separator)
        return hostile_text(rng, self.separator)

    def _click_point(self):
        rng = self.rng
        region = rng.randrange(10)
        if region < 4:
            return _point_in(rng, layout.IMAGE)
        if region < 6:
            return _point_in(rng, rng.choice(list(layout.TEXT_FIELDS.values()) +
                                            list(layout.SPIN_FIELDS.values())))
        if region < 8:
            # Not the dialogs' buttons: they have actions of their own.
            name = rng.choice(["randomScheme", "defaults", "draw", "draw"])
            return _point_in(rng, layout.BUTTONS[name])
        if region < 9:
            return _point_in(rng, layout.CLIENT)
        return rng.randrange(-20, 830), rng.randrange(-20, 620)

    def next(self, can_drop_privileges: bool) -> dict:
        rng = self.rng
        kind = rng.choices(
            ["move", "click", "key", "type", "paste", "spin", "dialog", "about", "restart"],
            weights=[18, 22, 22, 8, 8, 8, 10, 3, 1])[0]
        pause = rng.choice([0, 0, 20, 50, 100, 300, 800])
        if kind == "move":
            x, y = self._click_point()
            action = {"op": "move", "x": x, "y": y}
        elif kind == "click":
            x, y = self._click_point()
            button = rng.choice(BUTTONS)
            action = {"op": "click", "x": x, "y": y, "button": button,
                      "repeat": 2 if button == 1 and rng.random() < 0.2 else 1}
        elif kind == "key":
            keys = MAIN_KEYS if rng.random() < 0.5 else KEY_CHORDS
            action = {"op": "key", "chord": rng.choice(keys), "repeat": rng.choice([1, 1, 1, 3, 12])}
        elif kind in ("type", "paste"):
            text = self._text()
            if kind == "type" and not (typable(text) and (len(text) <= 400 or rng.random() < 0.2)):
                kind = "paste"
            action = {"op": kind, "field": rng.choice(list(layout.TEXT_FIELDS)), "text": text,
                      "enter": rng.random() < 0.5}
        elif kind == "spin":
            text = integer_text(rng)
            how = rng.choice(["type", "paste"])
            action = {"op": "spin", "field": rng.choice(list(layout.SPIN_FIELDS)), "text": text,
                      "how": "paste" if "\x00" in text else how, "enter": rng.random() < 0.5}
        elif kind == "dialog":
            which = rng.choice(list(layout.DIALOGS))
            ordinary = [t for t in self.targets if t.endswith(ORDINARY_TARGETS)]
            action = {"op": "dialog", "which": which, "via": rng.choice(["button", "key"]),
                      "answer": rng.choice(["cancel", "path", "path", "path", "path"]),
                      "path": rng.choice(ordinary if rng.random() < 0.5 else self.targets),
                      "how": rng.choice(["type", "type", "paste"])}
        elif kind == "about":
            action = {"op": "about", "via": rng.choice(["button", "key"]),
                      "close": rng.choice(["Escape", "Return", "ok", "wm"])}
        else:
            action = {"op": "restart", "how": rng.choice(["wm", "ctrl+q", "alt+F4"]),
                      "mid_render": rng.random() < 0.5, "config": self.session_config(can_drop_privileges)}
            self.separator = "." if action["config"]["locale"] == "C.UTF-8" else ","
        action["pause_ms"] = pause
        return action
