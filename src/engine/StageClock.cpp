#include "engine/StageClock.h"

#include "catalogue/LogFormat.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace quorrel::StageClock {

namespace {

struct Table {
    std::mutex lock; // guards totals
    std::map<std::string, Total> totals;
};

// Created on first use and never destroyed: an abandoned analysis thread may add at exit.
Table& table() {
    static Table* shared = new Table;
    return *shared;
}

} // namespace

void add(const std::string& stage, Clock::time_point& since) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - since).count();
    {
        Table& shared = table();
        const std::lock_guard guard(shared.lock);
        Total& total = shared.totals[stage];
        total.seconds += seconds;
        total.count += 1;
    }
    since = now;
}

std::map<std::string, Total> totals() {
    Table& shared = table();
    const std::lock_guard guard(shared.lock);
    return shared.totals;
}

std::vector<std::string> report() {
    const std::map<std::string, Total> all = totals();
    std::vector<std::pair<std::string, Total>> entries(all.begin(), all.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second.seconds > b.second.seconds;
    });
    std::vector<std::string> lines;
    for (const auto& [stage, total] : entries) {
        // Every stage in the table was added at least once, so the count is never 0.
        const double each =
            total.seconds / static_cast<double>(std::max<std::int64_t>(total.count, 1));
        lines.push_back(LogFormat::padded(stage, 28, true) + " " +
                        LogFormat::padded(LogFormat::fixed(total.seconds, 1), 7, false) +
                        " s over " + std::to_string(total.count) + " files (" +
                        LogFormat::fixed(each, 2) + " s each)");
    }
    return lines;
}

} // namespace quorrel::StageClock
