/*
 * Reads four coordinate texts into extended edges with a double width and height, the shorter
 * overload passing on the current decimal separator.
 */
#include "view/ViewWindow.h"

#include "numeric/Extended.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

ViewWindow readViewWindow(std::string_view left, std::string_view right, std::string_view top,
                          std::string_view bottom)
{
    return readViewWindow(left, right, top, bottom, decimalSeparator());
}

ViewWindow readViewWindow(std::string_view left, std::string_view right, std::string_view top,
                          std::string_view bottom, std::string_view separator)
{
    ViewWindow view;
    // The statement order decides which failure surfaces: a bad right text before a bad left one,
    // and an oversized width before bottom is read.
    view.edges.right = NumberText::toExtended(right, separator);
    view.edges.left = NumberText::toExtended(left, separator);
    view.dx = toDoubleChecked(view.edges.right - view.edges.left);
    view.edges.bottom = NumberText::toExtended(bottom, separator);
    view.edges.top = NumberText::toExtended(top, separator);
    // Keeps its sign: top 1 and bottom -1 give -2.
    view.dy = toDoubleChecked(view.edges.bottom - view.edges.top);
    return view;
}
