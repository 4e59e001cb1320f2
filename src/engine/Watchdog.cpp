#include "engine/Watchdog.h"

#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"

#include <utility>

namespace quorrel {

Watchdog::Watchdog(std::shared_ptr<Pass1Watch> watch, double stallLimit)
    : m_watch(std::move(watch)), m_stallLimit(stallLimit) {}

std::optional<Pass1Watch::TimePoint> Watchdog::switchedOffAt(const std::string& step) const {
    std::lock_guard lock(m_lock);
    auto it = m_switchedOffAt.find(step);
    if (it == m_switchedOffAt.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Watchdog::switchedOff() const {
    std::lock_guard lock(m_lock);
    std::vector<std::string> steps;
    for (const auto& [step, at] : m_switchedOffAt)
        steps.push_back(step);
    return steps;
}

bool Watchdog::check(const MediaItem& item, const StallSink& onStall) {
    const std::optional<Pass1Watch::Running> running = m_watch->current(item.id);
    if (!running)
        return false; // between steps, not begun, or ended: left alone at this look
    const Pass1Watch::TimePoint now = m_watch->now();
    const double elapsed = std::chrono::duration<double>(now - running->since).count();
    const std::string& step = running->step;

    bool stalled = elapsed > m_stallLimit;
    if (!stalled && m_watch->isOff(step)) {
        // Caught in the step when another file's watchdog switched it off. A step switched off
        // elsewhere at a moment not known here counts the file as caught in it.
        const std::optional<Pass1Watch::TimePoint> offAt = switchedOffAt(step);
        stalled = !offAt || running->since <= *offAt;
    }
    if (!stalled)
        return false;

    {
        // Noted before the step goes off, so that whoever sees it off finds the moment.
        std::lock_guard lock(m_lock);
        m_switchedOffAt.emplace(step, now);
    }
    if (m_watch->switchOff(step)) {
        Diag::log("watchdog: a " + std::string(rawValue(item.kind)) + " was stuck in " + step +
                  " for " + LogFormat::fixed(elapsed, 0) + " s · " + step +
                  " is off for the rest of this sort");
        if (onStall)
            onStall(step);
    }
    m_watch->endItem(item.id);
    return true;
}

} // namespace quorrel
