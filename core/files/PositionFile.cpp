/*
 * Converts a view's fields to key and value texts and back, leaving file access to the caller, who
 * supplies the key reader. Both directions walk the same key arrays, and a key's index is also its
 * field's index, so changing the order in an array moves values to other fields.
 */
#include "files/PositionFile.h"

#include "files/IniDocument.h"
#include "text/IntegerText.h"

#include <array>

namespace {

// Every text a field holds is stored whole.
static_assert(IniDocument::kValueLimit >= 2 * kMaxCoordinateLength);

// In the order they are written: the coordinates, then the integers.
constexpr std::array<std::string_view, ViewFields::kCoordinateCount> kCoordinateKeys = {
    "topleft.rel", "topleft.img", "bottomright.rel", "bottomright.img"};
constexpr std::string_view kLimitKey = "iter";
constexpr std::array<std::string_view, ViewFields::kChannelCount> kChannelKeys = {"r", "g", "b"};

} // namespace

namespace PositionFile {

// The keys view string literals and so outlive the call; the values are copies the result owns.
std::vector<std::pair<std::string_view, std::string>> entriesOf(const ViewFields &view)
{
    std::vector<std::pair<std::string_view, std::string>> entries;
    for (std::size_t i = 0; i < kCoordinateKeys.size(); ++i)
        entries.emplace_back(kCoordinateKeys[i], view.coordinates[i]);
    entries.emplace_back(kLimitKey, std::to_string(view.limit));
    for (std::size_t i = 0; i < kChannelKeys.size(); ++i)
        entries.emplace_back(kChannelKeys[i], std::to_string(view.scheme[i]));
    return entries;
}

Contents read(const std::array<std::string, ViewFields::kCoordinateCount> &currentCoordinates,
              const KeyReader &readKey)
{
    Contents contents;
    for (std::size_t i = 0; i < kCoordinateKeys.size(); ++i)
        contents.coordinates[i] = readKey(kCoordinateKeys[i], currentCoordinates[i]);
    const auto readInteger = [&](std::string_view key) {
        return IntegerText::parse(readKey(key, std::string()));
    };
    // An integer that fails to parse leaves only its own optional empty; reading goes on with the
    // channels.
    contents.limit = readInteger(kLimitKey);
    for (std::size_t i = 0; i < kChannelKeys.size(); ++i)
        contents.scheme[i] = readInteger(kChannelKeys[i]);
    return contents;
}

} // namespace PositionFile
