#include "engine/Box.h"
#include "engine/Pass1Watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

using namespace std::chrono_literals;

// A watch on a hand-driven clock.
struct WatchFixture : ::testing::Test {
    Pass1Watch::TimePoint time{};
    Pass1Watch watch{[this] {
        return time;
    }};
    void advance(std::chrono::milliseconds ms) { time += ms; }
};

TEST_F(WatchFixture, EmptyWatchSummaries) {
    EXPECT_EQ(watch.nowSummary(), "nothing");
    EXPECT_EQ(watch.report(), "none");
    EXPECT_FALSE(watch.current(1));
}

TEST_F(WatchFixture, SecondBeginEndsTheFirstStep) {
    watch.beginStep(1, "decode");
    advance(2000ms);
    watch.beginStep(1, "clip");
    auto running = watch.current(1);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->step, "clip");
    EXPECT_EQ(running->since, time);
    EXPECT_EQ(watch.report(), "decode 2.0 s / 1 (2.00 each)");
}

TEST_F(WatchFixture, EndItemTwiceAddsNothingTheSecondTime) {
    watch.beginStep(7, "video frames");
    advance(1500ms);
    watch.endItem(7);
    advance(5000ms);
    watch.endItem(7); // the watchdog already gave the file up
    watch.endItem(8); // a file that never began a step
    auto totals = watch.totals();
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_DOUBLE_EQ(totals["video frames"].seconds, 1.5);
    EXPECT_EQ(totals["video frames"].count, 1);
    EXPECT_FALSE(watch.current(7));
    EXPECT_EQ(watch.nowSummary(), "nothing");
}

TEST_F(WatchFixture, NowSummaryGroupsByStepWithTheLongestTime) {
    watch.beginStep(1, "video frames");
    advance(1000ms);
    watch.beginStep(2, "clip");
    advance(3200ms);
    EXPECT_EQ(watch.nowSummary(), "clip\u00d71, video frames\u00d71 (longest 4.2 s)");

    watch.beginStep(3, "clip");
    watch.beginStep(4, "decode");
    watch.endItem(1);
    EXPECT_EQ(watch.nowSummary(), "clip\u00d72, decode\u00d71 (longest 3.2 s)");
}

TEST_F(WatchFixture, ReportOrdersBySecondsAndDividesByCount) {
    for (int id = 0; id < 40; ++id) {
        watch.beginStep(id, "decode");
        advance(100ms);
        watch.beginStep(id, "clip");
        advance(std::chrono::milliseconds(id == 0 ? 12300 - 39 * 300 : 300));
        watch.endItem(id);
    }
    EXPECT_EQ(watch.report(), "clip 12.3 s / 40 (0.31 each), decode 4.0 s / 40 (0.10 each)");
}

TEST_F(WatchFixture, SwitchOffOnlyOnce) {
    EXPECT_FALSE(watch.isOff("clip"));
    EXPECT_TRUE(watch.switchOff("clip"));
    EXPECT_FALSE(watch.switchOff("clip"));
    EXPECT_TRUE(watch.isOff("clip"));
    EXPECT_FALSE(watch.isOff("decode"));
}

// Step times come from the injected monotonic clock; the default clock is steady_clock, so a
// wall-clock jump backwards during a sort can never give a negative total.
TEST(Pass1Watch, DefaultClockIsMonotonic) {
    static_assert(Pass1Watch::Clock::is_steady);
    Pass1Watch watch;
    watch.beginStep(1, "decode");
    watch.endItem(1);
    EXPECT_GE(watch.totals()["decode"].seconds, 0.0);
}

// Analysis tasks, watchdogs and the sort task use one watch at the same time.
TEST(Pass1Watch, ConcurrentUseKeepsEveryCount) {
    std::atomic<std::int64_t> ticks{0};
    Pass1Watch watch(
        [&ticks] { return Pass1Watch::TimePoint(std::chrono::milliseconds(++ticks)); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&watch, t] {
            for (int i = 0; i < 500; ++i) {
                std::int64_t id = t * 1000 + i;
                watch.beginStep(id, "decode");
                watch.beginStep(id, "clip");
                if (watch.current(id))
                    (void)watch.nowSummary();
                watch.switchOff(t % 2 ? "clip" : "text");
                watch.endItem(id);
                (void)watch.report();
            }
        });
    for (auto& thread : threads)
        thread.join();
    auto totals = watch.totals();
    EXPECT_EQ(totals["decode"].count, 2000);
    EXPECT_EQ(totals["clip"].count, 2000);
    EXPECT_GT(totals["clip"].seconds, 0.0);
    EXPECT_EQ(watch.nowSummary(), "nothing");
    EXPECT_TRUE(watch.isOff("clip"));
    EXPECT_TRUE(watch.isOff("text"));
}

TEST(Box, HoldsOneValueBehindOneReference) {
    auto box = std::make_shared<const Box<std::pair<int, std::string>>>(std::pair{3, "x"});
    EXPECT_EQ(box->value.first, 3);
    EXPECT_EQ(box->value.second, "x");
}

} // namespace
} // namespace quorrel
