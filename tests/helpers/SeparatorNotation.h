#pragma once

// Test rows are written in comma notation; each run puts its own separator
// in place of the comma. A period stands for "some other separator" and
// becomes a comma in the period run, so that it is wrong in every run.
#include <QByteArray>

#include <string>
#include <string_view>

inline QByteArray inNotation(std::string_view text, std::string_view separator)
{
    std::string result;
    for (char c : text) {
        if (c == ',')
            result += separator;
        else if (c == '.')
            result += separator == "." ? ',' : '.';
        else
            result += c;
    }
    return QByteArray::fromStdString(result);
}
