#include "engine/StageClock.h"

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
        const int size =
            std::snprintf(nullptr, 0, "%-28s %7.1f s over %lld files (%.2f s each)", stage.c_str(),
                          total.seconds, static_cast<long long>(total.count), each);
        std::string line(static_cast<std::size_t>(std::max(size, 0)), '\0');
        std::snprintf(line.data(), line.size() + 1, "%-28s %7.1f s over %lld files (%.2f s each)",
                      stage.c_str(), total.seconds, static_cast<long long>(total.count), each);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace quorrel::StageClock
