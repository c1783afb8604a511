/*
 * Narrows extended values to double, throwing when a finite one becomes infinite, while infinities
 * and NaN pass through as they are.
 */
#include "numeric/Extended.h"

#include "base/Errors.h"

#include <cmath>

double toDoubleChecked(long double value)
{
    const double rounded = static_cast<double>(value);
    if (std::isinf(rounded) && !std::isinf(value))
        throw FloatOverflowError();
    return rounded;
}
