"""Where the main window's controls are, in its client coordinates
(resources/MainWindow.ui; children of a group box add its position), and
the titles of the windows the program opens."""

IMAGE = (0, 0, 600, 600)
CLIENT = (0, 0, 805, 602)

TEXT_FIELDS = {
    "left": (616, 48, 177, 21),
    "right": (616, 96, 177, 21),
    "top": (616, 144, 177, 21),
    "bottom": (616, 192, 177, 21),
}
SPIN_FIELDS = {
    "limit": (704, 264, 89, 22),
    "red": (704, 320, 49, 22),
    "green": (704, 352, 49, 22),
    "blue": (704, 384, 49, 22),
}
BUTTONS = {
    "savePosition": (616, 224, 81, 25),
    "loadPosition": (704, 224, 89, 25),
    "randomScheme": (648, 416, 113, 25),
    "defaults": (648, 464, 113, 25),
    "savePicture": (648, 496, 113, 25),
    "draw": (648, 536, 113, 33),
    "about": (648, 568, 113, 33),
}
# The About box's OK button, in the box's client coordinates.
ABOUT_OK = (160, 163, 81, 25)

# xdotool's regular expressions over the windows' names. The file dialogs
# carry Qt's own titles, in Czech where its translations are installed; the
# legacy name xdotool reads spells accented letters in several bytes.
ABOUT_TITLE = r"^O programu\.\.\.$"
ERROR_TITLE = r"^Quelvora$"
SAVE_TITLE = r"^(Save As|Ulo.+ jako)$"
OPEN_TITLE = r"^(Open|Otev.+t)$"

# The shortcut and the button of each dialog the monkey opens on purpose.
DIALOGS = {
    "savePosition": ("ctrl+s", SAVE_TITLE),
    "loadPosition": ("ctrl+o", OPEN_TITLE),
    "savePicture": ("ctrl+shift+s", SAVE_TITLE),
}


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2
