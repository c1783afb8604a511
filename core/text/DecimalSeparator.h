#pragma once

#include <string>

// The locale's decimal separator, UTF-8. The program sets it once at
// start-up from the user's locale; tests set it to exercise both notations.
const std::string &decimalSeparator();
void setDecimalSeparator(std::string separator);
