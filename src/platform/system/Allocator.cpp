#include "platform/system/Allocator.h"

#include <malloc.h>

namespace quorrel::Allocator {

bool bound(const Bounds& bounds) {
    bool applied = ::mallopt(M_ARENA_MAX, bounds.arenas) == 1;
    applied = ::mallopt(M_MMAP_THRESHOLD, bounds.mmapThresholdBytes) == 1 && applied;
    return applied;
}

} // namespace quorrel::Allocator
