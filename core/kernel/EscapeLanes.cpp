#include "kernel/EscapeLanes.h"

namespace EscapeLanes {

void refill(Lanes &lanes, int k, ColumnFeed &column)
{
    if (column.nextRow >= column.rows) {
        lanes.row[k] = -1;
        return;
    }
    const int row = column.nextRow++;
    const long double ci = column.ci[row];
    const long double zr = 0, zi = 0;
    lanes.t1[k] = zr * zr - zi * zi;
    lanes.v[k] = ci + (zi * 2) * zr;
    lanes.ci[k] = ci;
    lanes.row[k] = row;
    lanes.stepsLeft[k] = column.limit;
    lanes.looks[k] = -kQuietLooks;
    lanes.dueLeft[k] = column.firstDueLeft;
}

int busyLanes(const Lanes &lanes)
{
    int busy = 0;
    for (int k = 0; k < kLanes; ++k)
        busy += lanes.row[k] >= 0;
    return busy;
}

namespace {

// One step of lane k; true when its pixel escapes at it. The squares the
// escape test computes are the ones the next t1 uses.
bool stepLane(Lanes &lanes, int k, const ColumnFeed &column)
{
    const long double zr = (column.cr + lanes.t1[k]) + column.left;
    const long double zi = lanes.v[k] + column.top;
    const long double zr2 = zr * zr, zi2 = zi * zi;
    lanes.t1[k] = zr2 - zi2;
    lanes.v[k] = lanes.ci[k] + (zi * 2) * zr;
    return zr2 + zi2 > 4;
}

// One look of lane k for a repeated state (Lanes). True when its state
// equals the snapshot.
bool repeatsState(Lanes &lanes, int k)
{
    const std::int32_t looks = ++lanes.looks[k];
    if (looks <= 0)
        return false;
    if (looks > 1 && lanes.t1[k] == lanes.seenT1[k] && lanes.v[k] == lanes.seenV[k])
        return true;
    if ((looks & (looks - 1)) == 0) {
        lanes.seenT1[k] = lanes.t1[k];
        lanes.seenV[k] = lanes.v[k];
    }
    return false;
}

void finish(Lanes &lanes, int k, ColumnFeed &column, std::int32_t result)
{
    column.steps[lanes.row[k]] = result;
    refill(lanes, k, column);
}

} // namespace

std::uint64_t runPortable(Lanes &lanes, ColumnFeed &column, std::int32_t maxRounds)
{
    std::uint64_t steps = 0;
    for (std::int32_t round = 0; round < maxRounds; ++round) {
        bool busy = false;
        for (int k = 0; k < kLanes; ++k) {
            if (lanes.row[k] < 0)
                continue;
            busy = true;
            ++steps;
            // stepsLeft counts down from the limit: the step just run was
            // number limit - stepsLeft, counting from 0.
            if (stepLane(lanes, k, column))
                finish(lanes, k, column, column.limit - lanes.stepsLeft[k]);
            else if (--lanes.stepsLeft[k] == 0)
                finish(lanes, k, column, kNoEscape);
        }
        if (!busy)
            break;
        // Between rounds, as in runX87, which keeps the per-step work as it is.
        if ((round + 1) % kCheckInterval == 0) {
            bool due = false;
            for (int k = 0; k < kLanes; ++k) {
                if (lanes.row[k] >= 0 && repeatsState(lanes, k))
                    finish(lanes, k, column, kNoEscape);
                due |= lanes.row[k] >= 0 && lanes.stepsLeft[k] <= lanes.dueLeft[k];
            }
            if (due)
                break;
        }
    }
    return steps;
}

} // namespace EscapeLanes
