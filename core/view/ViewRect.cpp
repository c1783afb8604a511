/*
 * Converts four coordinate texts to extended edges and each opposite pair to a double extent; the
 * shorter overload supplies the current decimal separator.
 */
#include "view/ViewRect.h"

#include "numeric/Extended.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

ViewRect readViewRect(std::string_view left, std::string_view right, std::string_view top,
                      std::string_view bottom)
{
    return readViewRect(left, right, top, bottom, decimalSeparator());
}

ViewRect readViewRect(std::string_view left, std::string_view right, std::string_view top,
                      std::string_view bottom, std::string_view separator)
{
    ViewRect view;
    view.edges.right = NumberText::toExtended(right, separator);
    view.edges.left = NumberText::toExtended(left, separator);
    // Subtracting before narrowing keeps close edges apart: 1 and 1 + 2^-60 would be equal as
    // doubles, but here give 2^-60.
    view.dx = toDoubleChecked(view.edges.right - view.edges.left);
    view.edges.bottom = NumberText::toExtended(bottom, separator);
    view.edges.top = NumberText::toExtended(top, separator);
    view.dy = toDoubleChecked(view.edges.bottom - view.edges.top);
    return view;
}
