#include "platform/system/DetachedThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorrel {
namespace {

// A burst of short threads, as pass 1 starts them: each body runs once, on a thread other than
// the caller's, and that thread is already detached (joining it is refused).
TEST(DetachedThread, EveryBodyOfABurstRunsOnceOnADetachedThreadOfItsOwn) {
    constexpr int threads = 2000;
    std::mutex lock;
    std::condition_variable finished;
    int done = 0;
    std::atomic<int> onCaller{0}, joinable{0};
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < threads; ++i) {
        startDetached([&] {
            if (std::this_thread::get_id() == caller)
                ++onCaller;
            int state = 0;
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getdetachstate(&attributes, &state);
                pthread_attr_destroy(&attributes);
            }
            if (state != PTHREAD_CREATE_DETACHED)
                ++joinable;
            std::lock_guard hold(lock);
            ++done;
            finished.notify_all();
        });
    }
    std::unique_lock hold(lock);
    finished.wait(hold, [&] { return done == threads; });
    EXPECT_EQ(onCaller.load(), 0);
    EXPECT_EQ(joinable.load(), 0);
}

} // namespace
} // namespace quorrel
