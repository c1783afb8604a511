/*
 * Parses the four edge texts in extended precision and derives the view's width and height from
 * them.
 */
#include "ViewWindow.h"

#include "Extended.h"
#include "NumberText.h"

ViewWindow readViewWindow(std::string_view left, std::string_view right, std::string_view top,
                          std::string_view bottom)
{
    ViewWindow view;
    view.edges.right = NumberText::toExtended(right);
    view.edges.left = NumberText::toExtended(left);
    // Subtracting before narrowing to double keeps the digits in which two close edges differ.
    view.dx = toDoubleChecked(view.edges.right - view.edges.left);
    view.edges.bottom = NumberText::toExtended(bottom);
    view.edges.top = NumberText::toExtended(top);
    view.dy = toDoubleChecked(view.edges.bottom - view.edges.top);
    return view;
}
