#pragma once

#include <functional>

namespace quorrel {

// Starts `body` on a thread of its own that nobody joins: the thread is made detached, so no
// later call has to detach it. Detaching a std::thread after it starts races with the thread's
// own exit in glibc (the exiting thread may free its stack while pthread_detach still reads it),
// which shows where thousands of short threads are started, as pass 1 does. Throws
// std::system_error when no thread can be made, as std::thread does. `body` must not throw.
void startDetached(std::function<void()> body);

} // namespace quorrel
