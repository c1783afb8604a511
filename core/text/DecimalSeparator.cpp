/*
 * Holds one separator for the whole process, a comma until set; references handed out earlier see
 * later changes.
 */
#include "text/DecimalSeparator.h"

#include <utility>

namespace {
std::string &storage()
{
    static std::string separator = ",";
    return separator;
}
} // namespace

const std::string &decimalSeparator()
{
    return storage();
}

void setDecimalSeparator(std::string separator)
{
    storage() = std::move(separator);
}
