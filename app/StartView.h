#pragma once

#include "view/ViewFields.h"

#include <QString>

#include <cstdint>

// The view the window starts with and the defaults button brings back, and
// the ranges its fields take: a position file read without a window starts
// from the same fields.
namespace StartView {

inline constexpr std::int32_t kLimit = 30;
// The colour fields' start values and range (resources/MainWindow.ui).
inline constexpr std::int32_t kScheme[ViewFields::kChannelCount] = {1, 2, 3};
inline constexpr std::int32_t kChannelMin = 0;
inline constexpr std::int32_t kChannelMax = 3;

// A coordinate's start text, with the locale's decimal separator.
QString coordinateText(ViewFields::Coordinate field);

ViewFields fields();

} // namespace StartView
