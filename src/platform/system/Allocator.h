#pragma once

#include <atomic>
#include <chrono>

namespace quorrel::Allocator {

// Settings of the C library's allocator for a process that analyses a file per processor.
struct Bounds {
    // Most malloc arenas: glibc otherwise opens up to eight per processor, one per thread that
    // meets a locked arena, and keeps what the threads freed in each of them.
    int arenas = 4;
    // Blocks from this size up (decoded pictures, frames, model scratch) are mapped on their
    // own and go back to the system when freed, instead of the threshold growing with the
    // largest block freed.
    int mmapThresholdBytes = 128 * 1024;
};

// Applies the bounds to the process's allocator (glibc's mallopt). Call at start-up, before any
// threads start; later calls change the settings again. Returns false when the C library
// refused one of them.
bool bound(const Bounds& bounds = {});

// Lets a call through at most once per interval, whichever threads call: the first call passes,
// and after a call passed, the next to pass is the first made `interval` or more after it. The
// calls in between are refused, not put off.
class Throttle {
public:
    using Clock = std::chrono::steady_clock;
    explicit Throttle(Clock::duration interval) : m_interval(interval) {}

    bool pass(Clock::time_point now);

private:
    const Clock::duration m_interval;
    std::atomic<Clock::rep> m_next{Clock::time_point::min().time_since_epoch().count()};
};

// Gives the pages that freed blocks leave inside the allocator's arenas back to the system
// (glibc's malloc_trim), at most once per 250 ms in the process, and returns whether this call
// trimmed. glibc keeps those pages resident otherwise: in a sort, what the threads freed after
// their decodes sat in the arenas beside the next decodes. A refused call costs an atomic read;
// a trim, some 20 ms of the caller's time on a sort's arenas.
bool returnFreeMemory();

} // namespace quorrel::Allocator
