/*
 * Builds a font sized in pixels, independent of the screen's DPI.
 */
#include "FormFont.h"

QFont formFont(int stretch)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setStretch(stretch);
    return font;
}
