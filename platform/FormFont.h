#pragma once

#include <QFont>

// The font of the program's windows: the desktop's sans-serif at 11 pixels,
// narrowed to the widths the fixed layouts were drawn for.
QFont formFont(int stretch = QFont::SemiCondensed);
