#pragma once

#include "DisplaySurface.h"
#include "ImageOverlay.h"
#include "LinkLabel.h"
#include "SpinEdit.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class AboutBox;
class MainWindow;

// The main window's controls, for tests and benchmarks that type, press and
// look as a user does. The window keeps its form to itself, so they are
// found here once, by their object names; a name the window lacks ends the
// program at once with that name, rather than as a null pointer somewhere
// in a test.
struct WindowControls {
    explicit WindowControls(const MainWindow &window);

    DisplaySurface *displaySurface;
    ImageOverlay *imageOverlay;
    QLineEdit *leftField;
    QLineEdit *rightField;
    QLineEdit *topField;
    QLineEdit *bottomField;
    QPushButton *savePositionButton;
    QPushButton *loadPositionButton;
    SpinEdit *limitField;
    SpinEdit *redField;
    SpinEdit *greenField;
    SpinEdit *blueField;
    QPushButton *randomSchemeButton;
    QPushButton *defaultsButton;
    QPushButton *savePictureButton;
    QPushButton *drawButton;
    QPushButton *aboutButton;
};

// The same for the About box.
struct AboutBoxControls {
    explicit AboutBoxControls(const AboutBox &box);

    QFrame *panel;
    QLabel *ProgramIcon;
    LinkLabel *firstLink;
    LinkLabel *secondLink;
    QPushButton *okButton;
};
