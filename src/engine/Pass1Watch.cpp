#include "engine/Pass1Watch.h"

#include "catalogue/LogFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

namespace quorrel {
namespace {

double secondsBetween(Pass1Watch::TimePoint from, Pass1Watch::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

Pass1Watch::Pass1Watch(Now now) : m_now(std::move(now)) {}

void Pass1Watch::closeStep(std::int64_t id, TimePoint now) {
    auto it = m_current.find(id);
    if (it == m_current.end())
        return;
    Total& total = m_totals[it->second.step];
    total.seconds += secondsBetween(it->second.since, now);
    total.count += 1;
}

void Pass1Watch::beginStep(std::int64_t id, const std::string& step) {
    std::lock_guard lock(m_lock);
    TimePoint now = m_now();
    closeStep(id, now);
    m_current[id] = Running{step, now};
}

void Pass1Watch::endItem(std::int64_t id) {
    std::lock_guard lock(m_lock);
    TimePoint now = m_now();
    closeStep(id, now);
    m_current.erase(id);
}

bool Pass1Watch::isOff(const std::string& step) const {
    std::lock_guard lock(m_lock);
    return m_switchedOff.count(step) > 0;
}

bool Pass1Watch::switchOff(const std::string& step) {
    std::lock_guard lock(m_lock);
    return m_switchedOff.insert(step).second;
}

std::optional<Pass1Watch::Running> Pass1Watch::current(std::int64_t id) const {
    std::lock_guard lock(m_lock);
    auto it = m_current.find(id);
    if (it == m_current.end())
        return std::nullopt;
    return it->second;
}

std::map<std::string, Pass1Watch::Total> Pass1Watch::totals() const {
    std::lock_guard lock(m_lock);
    return m_totals;
}

std::string Pass1Watch::nowSummary() const {
    std::lock_guard lock(m_lock);
    TimePoint now = m_now();
    if (m_current.empty())
        return "nothing";
    std::map<std::string, std::int64_t> groups; // ordered by step name
    double longest = 0;
    for (const auto& [id, running] : m_current) {
        groups[running.step] += 1;
        longest = std::max(longest, secondsBetween(running.since, now));
    }
    std::string out;
    for (const auto& [step, count] : groups) {
        if (!out.empty())
            out += ", ";
        out += step + "\u00d7" + std::to_string(count);
    }
    return out + " (longest " + LogFormat::fixed(longest, 1) + " s)";
}

std::string Pass1Watch::report() const {
    std::lock_guard lock(m_lock);
    if (m_totals.empty())
        return "none";
    std::vector<std::pair<std::string, Total>> entries(m_totals.begin(), m_totals.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second.seconds > b.second.seconds;
    });
    std::string out;
    for (const auto& [step, total] : entries) {
        if (!out.empty())
            out += ", ";
        double each = total.seconds / static_cast<double>(std::max<std::int64_t>(total.count, 1));
        out += step + " " + LogFormat::fixed(total.seconds, 1) + " s / " +
               std::to_string(total.count) + " (" + LogFormat::fixed(each, 2) + " each)";
    }
    return out;
}

} // namespace quorrel
