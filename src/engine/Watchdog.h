#pragma once

#include "catalogue/MediaItem.h"
#include "engine/Pass1Watch.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The stall test of one sort's pass 1, shared by the watchdog threads of all its files: the
// run's step watch, the stall limit, and when each step was switched off.
//
// A file is given up when the step it is in has run for longer than the limit, or when that
// step was switched off while the file was already in it. A file that begins a step after it
// was switched off only passes through it (the steps skip their work once a step is off), so it
// is not given up for that. Every member may be called from any thread; the lock guards the
// switch-off times only and is never held while calling out.
class Watchdog {
public:
    using StallSink = std::function<void(const std::string& step)>;

    // The pause between two looks at one file.
    static constexpr std::chrono::milliseconds period{250};

    Watchdog(std::shared_ptr<Pass1Watch> watch, double stallLimit);

    const std::shared_ptr<Pass1Watch>& watch() const { return m_watch; }
    double stallLimit() const { return m_stallLimit; }

    // One look at one file. True when the file is given up: its step is switched off (once per
    // step and sort: logged, and `onStall` told), and the file leaves the watch with the time
    // it spent in the step counted. False, and nothing changes, when the file is in no step or
    // its step may go on.
    bool check(const MediaItem& item, const StallSink& onStall);

    // When this watchdog switched the step off; absent when it did not.
    std::optional<Pass1Watch::TimePoint> switchedOffAt(const std::string& step) const;
    // The steps this watchdog switched off, in ascending order.
    std::vector<std::string> switchedOff() const;

private:
    const std::shared_ptr<Pass1Watch> m_watch;
    const double m_stallLimit;
    mutable std::mutex m_lock; // guards m_switchedOffAt
    std::map<std::string, Pass1Watch::TimePoint> m_switchedOffAt;
};

} // namespace quorrel
