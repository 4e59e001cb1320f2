#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace quorrel {

// The bookkeeping shared by every file analysed at the same time in pass 1: the step each
// in-flight file is in and since when, the time spent and the number of runs per step, and the
// steps the watchdog has switched off for the rest of the sort.
//
// One watch per run, shared (by shared_ptr) by the analysis tasks, the watchdogs and the sort
// task; every member may be called from any thread. One mutex guards the three collections and
// is never held while calling out; the clock is read under it, so a step's end is never taken
// before its beginning. Times come from a monotonic clock, so a change of the wall
// clock during a sort neither stalls a step nor gives negative totals; tests inject the clock.
class Pass1Watch {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Now = std::function<TimePoint()>;

    // The step a file is in and when that step began.
    struct Running {
        std::string step;
        TimePoint since;
    };
    // Seconds spent in one step over all files, and how many times a file left it.
    struct Total {
        double seconds = 0;
        std::int64_t count = 0;
    };

    explicit Pass1Watch(Now now = [] { return Clock::now(); });
    Pass1Watch(const Pass1Watch&) = delete;
    Pass1Watch& operator=(const Pass1Watch&) = delete;

    // The one way a file enters a step; it also ends the file's previous step.
    void beginStep(std::int64_t id, const std::string& step);
    // Ends the file's step and forgets the file: its analysis ended or the watchdog gave it up.
    // A second call adds nothing.
    void endItem(std::int64_t id);
    bool isOff(const std::string& step) const;
    // True when the step was not off before.
    bool switchOff(const std::string& step);

    // The file's running step, if it is in one.
    std::optional<Running> current(std::int64_t id) const;
    // The watch's clock, for measuring against `Running::since`.
    TimePoint now() const { return m_now(); }

    // What runs right now: "clip×1, video frames×1 (longest 4.2 s)", or "nothing".
    std::string nowSummary() const;
    // Where the time went, most seconds first: "clip 12.3 s / 40 (0.31 each), ...", or "none".
    std::string report() const;

    std::map<std::string, Total> totals() const;

private:
    // Adds the file's running step to the totals; `current` stays as it is. Needs m_lock held.
    void closeStep(std::int64_t id, TimePoint now);

    Now m_now;
    mutable std::mutex m_lock; // guards the three below
    std::map<std::int64_t, Running> m_current;
    std::map<std::string, Total> m_totals;
    std::set<std::string> m_switchedOff;
};

} // namespace quorrel
