#pragma once

#include <string_view>

// How many threads compute a render's escape steps, the window's own thread
// included: 1 is the single-threaded render. The environment variable
// QUELVORA_THREADS sets it; otherwise there is one per hardware thread.
namespace ThreadCount {

// More would only share the same cores.
inline constexpr unsigned kMost = 256;

// The count a QUELVORA_THREADS text asks for: decimal digits giving a
// positive number, at most kMost (larger ones are kMost). Anything else,
// an empty text included, gives fallback.
unsigned fromText(std::string_view text, unsigned fallback);

// One per hardware thread, at least 1.
unsigned hardwareDefault();

// From QUELVORA_THREADS when it is set and valid, otherwise hardwareDefault().
unsigned configured();

} // namespace ThreadCount
