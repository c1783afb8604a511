#pragma once

// What screen readers are told about our own controls, through Qt's
// accessibility: a SpinEdit is a spin button with its value and range, a
// LinkLabel a link to its address, a ImageOverlay and a Shape are graphics, and
// a window that is a plain QWidget is a frame. The windows that hold our
// controls install this as they are made (before anything can ask about
// their controls), so that the controls themselves need nothing of it.
namespace AccessibleControls {

// Installs the interface factory, once.
void install();

} // namespace AccessibleControls
