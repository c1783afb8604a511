#pragma once

namespace Ui {
class MainWindow;
}

// What a screen reader calls each control of the main window. The names
// say what a control holds, not where it sits: the coordinate fields'
// captions name corners, while the fields hold the real parts of the left
// and right edges and the imaginary parts of the top and bottom edges.
namespace AccessibleNames {

inline constexpr const char *kPictureName = "Obrázek výřezu";

// Names the controls of the main window's form.
void install(const Ui::MainWindow &form);

} // namespace AccessibleNames
