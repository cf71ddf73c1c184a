// Counts the game keeps in the settings (clears of all time, answers of the run, screens since
// the last video, the stage number) go up by one at a time and stop at the largest value their
// saved type holds: one past it would wrap to a large negative count, after which every
// comparison made with the count (when a video is due, when popups begin) goes wrong for good.
#pragma once

#include <string_view>

namespace Common {

struct SavedCount {
    // `count` + 1, or `count` itself at the top of the range.
    static int Next(int count);

    // Adds one to the saved count under `key` (read as `missing` when absent) and saves it;
    // returns the new count. A saved count below zero, which only a wrapped count from an older
    // build or a hand edit leaves, is logged and counts from zero again.
    static int AddOne(std::string_view key, int missing = 0);
};

} // namespace Common
