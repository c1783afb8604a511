#pragma once

// What screen readers are told about our own controls, through Qt's
// accessibility: a SpinEdit is a spin button with its value and range, a
// LinkLabel a link to its address, a ImageOverlay and a Shape are graphics, and
// a window that is a plain QWidget is a frame. The controls install this
// themselves when they are made, before anything asks about them.
namespace AccessibleControls {

// Installs the interface factory, once.
void install();

} // namespace AccessibleControls
