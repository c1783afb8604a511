#pragma once

class QKeyEvent;
class QWidget;

// Enter on a focused push button presses it, also where the buttons are not
// default buttons (Qt only lets default buttons take Enter). Windows call
// this from their keyPressEvent, where a key the focused control did not
// take arrives.
namespace FocusedButton {

// Return or the keypad's Enter.
bool isEnterKey(const QKeyEvent &event);

// Clicks the window's focused push button when it is enabled; says whether
// there was one to click.
bool click(const QWidget &window);

} // namespace FocusedButton
