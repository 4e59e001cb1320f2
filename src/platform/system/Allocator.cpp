/*
 * Sets glibc's malloc limits and trims its free pages, with a lock-free throttle choosing which
 * caller trims.
 */
#include "platform/system/Allocator.h"

#include <malloc.h>

namespace quorrel::Allocator {

bool bound(const Bounds& bounds) {
    bool applied = ::mallopt(M_ARENA_MAX, bounds.arenas) == 1;
    // The call stands left of && so that a refused arena limit does not skip it.
    applied = ::mallopt(M_MMAP_THRESHOLD, bounds.mmapThresholdBytes) == 1 && applied;
    return applied;
}

bool Throttle::pass(Clock::time_point now) {
    const Clock::rep at = now.time_since_epoch().count();
    Clock::rep next = m_next.load(std::memory_order_relaxed);
    // A failed exchange reloads next, so a thread that lost to another sees the later time and
    // leaves.
    while (at >= next)
        if (m_next.compare_exchange_weak(next, at + m_interval.count(), std::memory_order_relaxed))
            return true;
    return false;
}

bool returnFreeMemory() {
    static Throttle throttle(std::chrono::milliseconds(250));
    if (!throttle.pass(Throttle::Clock::now()))
        return false;
    ::malloc_trim(0);
    return true;
}

} // namespace quorrel::Allocator
