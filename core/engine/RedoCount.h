#pragma once

#include <cstdint>

// Deep pixels that the extended loop's error bound left unsure and that
// were computed again in MPFR (DeepRedo.h), and of those the ones decided
// as ties; beside them, the steps the deep pixels jumped over along the
// orbit (SkipTable.h). Summed over columns, bands and frames, so 64 bits: a
// picture may have 65535 x 65535 pixels.
struct RedoCount {
    std::int64_t redone = 0;
    std::int64_t tied = 0;
    std::int64_t stepsSkipped = 0;

    RedoCount &operator+=(const RedoCount &other)
    {
        redone += other.redone;
        tied += other.tied;
        stepsSkipped += other.stepsSkipped;
        return *this;
    }
    friend RedoCount operator-(RedoCount a, const RedoCount &b)
    {
        a.redone -= b.redone;
        a.tied -= b.tied;
        a.stepsSkipped -= b.stepsSkipped;
        return a;
    }
    friend bool operator==(const RedoCount &, const RedoCount &) = default;
};
