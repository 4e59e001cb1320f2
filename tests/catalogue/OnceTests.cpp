#include "catalogue/Once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

using Latch = Once<std::string>;

TEST(OnceTest, AValueWaitsForTheHandlerAndLaterValuesAreDropped) {
    auto latch = std::make_shared<Latch>();
    latch->fire("a");
    latch->fire("b");
    std::vector<std::string> received;
    latch->setHandler([&](std::string v) { received.push_back(v); });
    latch->fire("c");
    latch->setHandler([&](std::string v) { received.push_back("late " + v); });
    latch->fire("d");
    EXPECT_EQ(received, std::vector<std::string>{"a"});
}

TEST(OnceTest, TheHandlerRunsOnTheFiringThread) {
    auto latch = std::make_shared<Latch>();
    std::thread::id ranOn;
    std::string got;
    latch->setHandler([&](std::string v) {
        got = v;
        ranOn = std::this_thread::get_id();
    });
    std::thread::id firedOn;
    std::thread([&] {
        firedOn = std::this_thread::get_id();
        latch->fire("a");
    }).join();
    EXPECT_EQ(got, "a");
    EXPECT_EQ(ranOn, firedOn);
}

TEST(OnceTest, OnlyTheLastHandlerIsCalledAndReplacedOnesAreReleased) {
    auto latch = std::make_shared<Latch>();
    auto token = std::make_shared<int>(0);
    int first = 0, second = 0;
    latch->setHandler([&, token](std::string) { ++first; });
    EXPECT_EQ(token.use_count(), 2);
    latch->setHandler([&](std::string) { ++second; });
    EXPECT_EQ(token.use_count(), 1);
    latch->fire("a");
    latch->fire("b");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(OnceTest, AHandlerMayCallBackIntoTheLatch) {
    auto latch = std::make_shared<Latch>();
    int calls = 0;
    latch->setHandler([&](std::string) {
        ++calls;
        latch->fire("again");
        latch->setHandler([&](std::string) { ++calls; });
    });
    latch->fire("a");
    EXPECT_EQ(calls, 1);
}

// Runs arbitrary code when the handler holding it is destroyed.
struct OnDestroy {
    std::function<void()> action;
    ~OnDestroy() {
        if (action)
            action();
    }
};

std::shared_ptr<OnDestroy> fireWhenDestroyed(const std::shared_ptr<Latch>& latch) {
    auto guard = std::make_shared<OnDestroy>();
    guard->action = [weak = std::weak_ptr<Latch>(latch)] {
        if (auto alive = weak.lock())
            alive->fire("from destructor");
    };
    return guard;
}

TEST(OnceTest, HandlersAreDestroyedOutsideTheLock) {
    // Destroying these handlers calls into the latch; under the lock that would deadlock.
    auto replacedLatch = std::make_shared<Latch>();
    auto guard = fireWhenDestroyed(replacedLatch);
    replacedLatch->setHandler([guard](std::string) {});
    guard.reset();
    std::string got;
    replacedLatch->setHandler([&](std::string v) { got = v; }); // drops the first handler
    EXPECT_EQ(got, "from destructor");

    auto calledLatch = std::make_shared<Latch>();
    guard = fireWhenDestroyed(calledLatch);
    got.clear();
    calledLatch->setHandler([guard, &got](std::string v) { got = v; });
    guard.reset();
    calledLatch->fire("a"); // drops the handler after its call
    EXPECT_EQ(got, "a");
}

TEST(OnceTest, DroppingTheLastReferenceReleasesHandlerAndPendingValue) {
    auto token = std::make_shared<int>(0);
    {
        auto latch = std::make_shared<Once<std::shared_ptr<int>>>();
        latch->fire(token);
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    {
        auto latch = std::make_shared<Latch>();
        latch->setHandler([token](std::string) {});
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(OnceTest, CarriesMoveOnlyValues) {
    auto latch = std::make_shared<Once<std::unique_ptr<int>>>();
    latch->fire(std::make_unique<int>(7));
    int got = 0;
    latch->setHandler([&](std::unique_ptr<int> v) { got = *v; });
    EXPECT_EQ(got, 7);
}

TEST(OnceTest, RacingFiresAndHandlerDeliverExactlyOnce) {
    for (int round = 0; round < 300; ++round) {
        auto latch = std::make_shared<Once<int>>();
        std::atomic<int> calls{0}, value{-1};
        std::atomic<bool> go{false};
        const bool handlerFirst = round % 2 == 0;
        auto install = [&] {
            latch->setHandler([&](int v) {
                value = v;
                ++calls;
            });
        };
        if (handlerFirst)
            install();
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                latch->fire(t);
            });
        if (!handlerFirst)
            threads.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                install();
            });
        go = true;
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(calls.load(), 1) << "round " << round;
        EXPECT_GE(value.load(), 0);
        EXPECT_LT(value.load(), 3);
    }
}

} // namespace
} // namespace quorrel
