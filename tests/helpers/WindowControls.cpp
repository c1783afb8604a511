/*
 * Fills the control structs by searching a window's children by object name and type. Each lookup
 * goes through found, which either returns a control or ends the program, so no member is ever
 * null after construction. The window still owns the controls, so the structs must not be used
 * after it is gone.
 */
#include "WindowControls.h"

#include "AboutBox.h"
#include "MainWindow.h"

namespace {

template <class Control> Control *found(const QWidget &window, const char *name)
{
    // The search covers nested children as well. A control with the right name but another type is
    // not found either, so changing a control's class in the window calls for the same change
    // here.
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("%s has no control named %s of the type the tests expect", qPrintable(window.objectName()),
               name);
    return control;
}

} // namespace

WindowControls::WindowControls(const MainWindow &window)
    : displaySurface(found<DisplaySurface>(window, "displaySurface")),
      imageOverlay(found<ImageOverlay>(window, "imageOverlay")),
      leftField(found<QLineEdit>(window, "leftField")), rightField(found<QLineEdit>(window, "rightField")),
      topField(found<QLineEdit>(window, "topField")), bottomField(found<QLineEdit>(window, "bottomField")),
      savePositionButton(found<QPushButton>(window, "savePositionButton")),
      loadPositionButton(found<QPushButton>(window, "loadPositionButton")),
      limitField(found<SpinEdit>(window, "limitField")), redField(found<SpinEdit>(window, "redField")),
      greenField(found<SpinEdit>(window, "greenField")), blueField(found<SpinEdit>(window, "blueField")),
      randomSchemeButton(found<QPushButton>(window, "randomSchemeButton")),
      defaultsButton(found<QPushButton>(window, "defaultsButton")),
      savePictureButton(found<QPushButton>(window, "savePictureButton")),
      drawButton(found<QPushButton>(window, "drawButton")),
      aboutButton(found<QPushButton>(window, "aboutButton"))
{
}

// These names are searched within the About box alone, so they cannot match controls of the main
// window.
AboutBoxControls::AboutBoxControls(const AboutBox &box)
    : panel(found<QFrame>(box, "panel")), ProgramIcon(found<QLabel>(box, "ProgramIcon")),
      firstLink(found<LinkLabel>(box, "firstLink")), secondLink(found<LinkLabel>(box, "secondLink")),
      okButton(found<QPushButton>(box, "okButton"))
{
}
