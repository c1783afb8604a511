#pragma once

#include "view/ViewFields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a view is stored in a position file: one section of an
// initialisation file, eight keys.
//
//   [window]
//   topleft.rel=<left>     topleft.img=<right>
//   bottomright.rel=<top>  bottomright.img=<bottom>
//   iter=<limit>           r=<red>  g=<green>  b=<blue>
//
// The coordinate keys are named after the captions of the fields, not after
// their roles, so "topleft.img" holds the right edge. Coordinates are the
// fields' texts as they stand; the integers are written in decimal.
namespace PositionFile {

inline constexpr std::string_view kSection = "window";

// The entries of a view, key and value, in the order they are written.
std::vector<std::pair<std::string_view, std::string>> entriesOf(const ViewFields &view);

// Reads a key's value from the file's section, or gives back the fallback
// when the key is missing (as IniDocument::readString does).
using KeyReader = std::function<std::string(std::string_view key, const std::string &fallback)>;

// What a file gives for each field. A coordinate key that is present
// replaces its text, whatever it holds, so a missing one reads as its
// fallback; an integer that is missing or not an integer (IntegerText) is
// none, and leaves its field as it is.
struct Contents {
    std::array<std::string, ViewFields::kCoordinateCount> coordinates;
    std::optional<std::int32_t> limit;
    std::array<std::optional<std::int32_t>, ViewFields::kChannelCount> scheme;
};

// Reads the keys, the coordinates with the texts of the fields now as
// fallbacks.
Contents read(const std::array<std::string, ViewFields::kCoordinateCount> &currentCoordinates,
              const KeyReader &readKey);

} // namespace PositionFile
