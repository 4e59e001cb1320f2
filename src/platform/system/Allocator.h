#pragma once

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

} // namespace quorrel::Allocator
