#!/usr/bin/python3
"""Starts the program and reads its accessibility tree over AT-SPI, as a
screen reader would: every text field has a name of its own, the four spin
buttons have names, values and ranges, the main window is a frame, and the
named picture's description tells the iteration limit and is announced anew
when a render ends; the focus starts on the defaults button. Prints FAIL
lines and exits 1 on any failure.

    atspi-tree.py PROGRAM
"""
import subprocess
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# get_action_name is deprecated in favour of a get_name that this version
# of the bindings does not have yet.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 30.0
PICTURE_NAME = "Obrázek výřezu"
DEFAULTS_NAME = "Výchozí hodnoty"
SPIN_NAMES = ["Mez iterací", "Červená složka", "Zelená složka", "Modrá složka"]
# A field left unnamed would be called by its group's title.
TEXT_NAMES = ["Levý okraj, reálná část", "Pravý okraj, reálná část", "Horní okraj, imaginární část",
              "Dolní okraj, imaginární část"] + SPIN_NAMES
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def wait_for(predicate, timeout=TIMEOUT):
    """Runs the event loop until predicate() is true; returns its last value."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        while context.pending():
            context.iteration(False)
        time.sleep(0.05)


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def main_frame(app):
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_name().startswith("Quelvora"):
            return window
    return None


def press(node):
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i) == "Press":
            return Atspi.Action.do_action(node, i)
    return False


def main():
    # The listeners are in place before the program starts, as a screen
    # reader's would be: a program reads which events are listened to when it
    # joins the bus, and a listener registered while it is joining may be
    # missed.
    Atspi.init()
    listeners = Listeners()
    program = subprocess.Popen([sys.argv[1]])
    try:
        run_checks(listeners)
    finally:
        listeners.deregister()
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


class Listeners:
    """What a screen reader hears: the picture's description changing and a
    spin button's value changing."""

    DESCRIPTION = "object:property-change:accessible-description"
    VALUE = "object:property-change:accessible-value"

    def __init__(self):
        self.descriptions = []
        self.values = []
        self._description = Atspi.EventListener.new(self._on_description)
        self._description.register(self.DESCRIPTION)
        self._value = Atspi.EventListener.new(self._on_value)
        self._value.register(self.VALUE)

    def _on_description(self, event):
        # The event names the object, not its new description: what it says
        # by the time the event is read may be a later one.
        if event.source.get_name() == PICTURE_NAME:
            self.descriptions.append(event.source.get_description())

    def _on_value(self, event):
        if event.source.get_role() == Atspi.Role.SPIN_BUTTON:
            self.values.append(event.source.get_name())

    def deregister(self):
        self._description.deregister(self.DESCRIPTION)
        self._value.deregister(self.VALUE)


def run_checks(listeners):
    announced = listeners.descriptions
    values_announced = listeners.values

    app = wait_for(lambda: find_application("Quelvora"))
    if not check(app is not None, "the program did not appear on the accessibility bus"):
        return
    frame = wait_for(lambda: main_frame(app))
    if not check(frame is not None, "no main window in the program's tree"):
        return
    check(frame.get_role() == Atspi.Role.FRAME,
          "the main window is a %s, not a frame" % frame.get_role_name())
    check(frame.get_name() == "Quelvora v 1.2", "the main window is named %r" % frame.get_name())

    # The first render has ended once the picture says so.
    def picture():
        for node in walk(frame):
            if node.get_name() == PICTURE_NAME:
                return node
        return None

    image = wait_for(picture)
    if not check(image is not None, "no control named %r" % PICTURE_NAME):
        return
    check(image.get_role() == Atspi.Role.IMAGE, "the picture is a %s" % image.get_role_name())
    check(wait_for(lambda: image.get_description().endswith("hotovo")),
          "the first render never ended in the description: %r" % image.get_description())
    check("mez iterací 30" in image.get_description(),
          "the description does not tell the limit: %r" % image.get_description())

    # A screen reader's user starts where Tab starts: at "Výchozí hodnoty".
    def focused():
        return [n.get_name() for n in walk(frame)
                if n.get_state_set().contains(Atspi.StateType.FOCUSED)]

    check(wait_for(lambda: focused() == [DEFAULTS_NAME]),
          "at start-up the focus is on %r, not on %r" % (focused(), DEFAULTS_NAME))

    nodes = list(walk(frame))
    texts = [n for n in nodes if n.get_role() == Atspi.Role.TEXT]
    names = [n.get_name() for n in texts]
    check(len(texts) == 8, "%d text fields instead of 8: %r" % (len(texts), names))
    check(all(names), "a text field without a name: %r" % names)
    check(len(set(names)) == len(names), "text fields share a name: %r" % names)
    check(sorted(names) == sorted(TEXT_NAMES), "the text fields are named %r" % names)
    for field in texts:
        value = Atspi.Text.get_text(field, 0, -1)
        if field.get_name().startswith("Levý okraj"):
            check(value == "-2", "the left edge reads %r" % value)

    spins = {n.get_name(): n for n in nodes if n.get_role() == Atspi.Role.SPIN_BUTTON}
    check(sorted(spins) == sorted(SPIN_NAMES), "the spin buttons are %r" % sorted(spins))
    expected = {"Mez iterací": 30, "Červená složka": 1, "Zelená složka": 2, "Modrá složka": 3}
    for name, spin in spins.items():
        if check("Value" in spin.get_interfaces(), "%s has no value" % name):
            current = Atspi.Value.get_current_value(spin)
            check(current == expected.get(name), "%s is %r, not %r" % (name, current, expected.get(name)))
            if name != "Mez iterací":
                bounds = (Atspi.Value.get_minimum_value(spin), Atspi.Value.get_maximum_value(spin))
                check(bounds == (0, 3), "%s goes from %r to %r" % ((name,) + bounds))

    # A screen reader's user sets the limit and presses the draw button.
    limit = spins.get("Mez iterací")
    draw = next((n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON
                 and n.get_name() == "Vykreslit"), None)
    if not check(limit is not None and draw is not None, "no limit field or draw button"):
        return
    Atspi.Value.set_current_value(limit, 45)
    check(wait_for(lambda: Atspi.Value.get_current_value(limit) == 45),
          "the limit did not take 45")
    check(wait_for(lambda: "Mez iterací" in values_announced),
          "the limit's new value was not announced: %r" % values_announced)
    announced.clear()
    check(press(draw), "the draw button has no Press action")
    check(wait_for(lambda: any("mez iterací 45" in d and d.endswith("hotovo") for d in announced)),
          "no announcement of the render with limit 45 ending: %r" % announced)
    # Its start too, once: the description says "kreslím…" as long as it runs.
    wait_for(lambda: False, 1.0)
    check(len(announced) == 2, "%d announcements instead of 2: %r" % (len(announced), announced))
    check("mez iterací 45" in image.get_description(),
          "the description did not change: %r" % image.get_description())


if __name__ == "__main__":
    sys.exit(main())
