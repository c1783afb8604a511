#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace IntegerText {

// Reads a 32-bit integer the way the runtime's integer conversion does:
// leading spaces, one optional sign, then decimal digits, or hexadecimal
// digits after "0x", "0X", "$", "x" or "X". Nothing may follow. Decimal
// values must lie in the signed 32-bit range; hexadecimal ones may use all
// 32 bits ("$FFFFFFFF" is -1). Empty for any other text.
std::optional<std::int32_t> parse(std::string_view text);

} // namespace IntegerText
