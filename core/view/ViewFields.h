#pragma once

#include <array>
#include <cstdint>
#include <string>

// The longest coordinate text a field takes: the digits of the deepest view
// the program draws (widths down to 1e-4400) with room to spare.
inline constexpr int kMaxCoordinateLength = 20000;

// A view as the window's eight fields hold it: what a render reads, a
// position file stores and the start-up falls back to. The coordinates are
// texts, as typed: a render reads them afresh each time.
struct ViewFields {
    // Indices of coordinates, in the fields' order on screen.
    enum Coordinate { kLeft, kRight, kTop, kBottom, kCoordinateCount };
    // Indices of scheme.
    enum Channel { kRed, kGreen, kBlue, kChannelCount };

    // The real parts of the left and right edges, the imaginary parts of the
    // top and bottom edges.
    std::array<std::string, kCoordinateCount> coordinates;
    // The iteration limit.
    std::int32_t limit = 0;
    // The colour scheme's indices.
    std::array<std::int32_t, kChannelCount> scheme{};

    friend bool operator==(const ViewFields &, const ViewFields &) = default;
};
