/*
 * Lowers one thread's priority by its kernel thread id.
 */
#include "platform/system/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace quorrel::ThreadPriority {

void lowerToUtility() {
    const pid_t thread = ::gettid();
    // A nice value of -1 is legitimate, so only errno tells it from failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (current == -1 && errno != 0)
        return;
    if (current < utilityNice)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), utilityNice);
}

} // namespace quorrel::ThreadPriority
