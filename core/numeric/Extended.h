#pragma once

#include <cfloat>
#include <limits>

// The image is defined by x87 extended arithmetic: 64-bit significand,
// round to nearest. long double must be exactly that format.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format");
static_assert(std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 80-bit extended format");
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 2, "unexpected floating-point evaluation method");

// Stores an extended value into a double the way the x87 FST instruction
// does with the overflow exception unmasked: a finite value that rounds
// beyond the double range is an error, not an infinity.
double toDoubleChecked(long double value);
