#pragma once

#include <string>
#include <vector>

// Texts that are no coordinate, written with ',' as the separator (the
// tests put their own in its place): what both readers of coordinate texts
// must refuse, as their grammar has it.
inline const std::vector<std::string> kRejectedCoordinateTexts = {
    "",
    "   ",
    "+",
    "-",
    " - ",
    "- 1",
    "+-1",
    "++1",
    "1.5",
    "1.000,5",
    "1,5,5",
    ",,",
    "\t1",
    "1\t",
    "1 ,5",
    "1 e5",
    "1,5x",
    "1e",
    "1e+",
    "1E-",
    "e5",
    "E",
    "1E5,5",
    "1e2e3",
    "0x10",
    "inf",
    "nan",
    "1e5000",
    "-1e5000",
    "1e999999999999999999",
    "1,1897314953572317650536E4932",
};
