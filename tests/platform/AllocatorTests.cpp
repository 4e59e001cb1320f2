#include "platform/system/Allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

using Throttle = Allocator::Throttle;
using std::chrono::milliseconds;

TEST(AllocatorThrottle, ACallPassesAtMostOncePerIntervalCountedFromTheLastThatPassed) {
    const Throttle::Clock::time_point origin{std::chrono::hours(1)};
    struct Call {
        int at; // ms after the origin
        bool passes;
    };
    // Refused calls do not move the next moment: 500 passes, 250 after the last call that
    // passed, though 499 was refused.
    const Call calls[] = {{0, true},    {0, false},   {1, false},   {249, false},
                          {250, true},  {260, false}, {499, false}, {500, true},
                          {600, false}, {750, true},  {5000, true}, {5000, false}};
    Throttle throttle(milliseconds(250));
    for (const Call& call : calls)
        EXPECT_EQ(throttle.pass(origin + milliseconds(call.at)), call.passes) << "at " << call.at;

    // The first call passes whatever the clock's reading, its origin included.
    Throttle fresh(milliseconds(250));
    EXPECT_TRUE(fresh.pass(Throttle::Clock::time_point{}));
}

TEST(AllocatorThrottle, OfManyThreadsCallingAtTheSameMomentOneIsLetThrough) {
    Throttle throttle(milliseconds(250));
    const auto now = Throttle::Clock::now();
    std::atomic<int> passed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int call = 0; call < 1000; ++call)
                passed += throttle.pass(now) ? 1 : 0;
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(passed.load(), 1);
}

} // namespace
} // namespace quorrel
