#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorrel::StageClock {

// A process-wide table of the time spent per stage of the video step, over every video since
// the process started; never cleared. One lock guards the table for each whole
// read-modify-write; callable from any thread. The table is never destroyed, so threads still
// running at exit may add to it.

using Clock = std::chrono::steady_clock;

struct Total {
    double seconds = 0;
    std::int64_t count = 0;
};

// Adds now minus `since` to the stage's seconds and 1 to its count, then sets `since` to now.
void add(const std::string& stage, Clock::time_point& since);

// One line per stage, most seconds first:
// "%-28s %7.1f s over %d files (%.2f s each)".
std::vector<std::string> report();

// A copy of the table.
std::map<std::string, Total> totals();

} // namespace quorrel::StageClock
