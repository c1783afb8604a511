#pragma once

#include "view/ViewFields.h"

#include <QString>

class QWidget;

// The picture told in words for a screen reader: the view it shows, the
// iteration limit and how far its render got. Renders set it as they start
// and end, and each change is announced.
namespace PictureDescription {

enum class Stage { kDrawing, kDone, kFailed };

// "Levý okraj -2, pravý okraj 0,5, horní okraj -1,25, dolní okraj 1,25,
// mez iterací 30: hotovo". A failed render's stage is its message, as the
// message box shows it. Coordinates longer than kLongestCoordinate
// characters (deep views have thousands of digits) are cut there.
QString text(const ViewFields &view, Stage stage, const QString &error = QString());

inline constexpr int kLongestCoordinate = 40;

// The drawing stage's text while a deep view's reference orbit is computed,
// with the share of its steps done: "…: kreslím… (referenční dráha 37 %)".
QString orbitText(const ViewFields &view, int percent);

// Sets the picture's accessible description; assistive technology hears
// of each change.
void show(QWidget &picture, const QString &description);

} // namespace PictureDescription
