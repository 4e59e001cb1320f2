#include "platform/system/MemoryBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

void waitUntilQueued(const MemoryBudget& budget, std::int64_t calls) {
    while (budget.waiting() < calls)
        std::this_thread::yield();
}

TEST(MemoryBudget, ManyCallsAtOnceNeverHoldMoreThanTheBudget) {
    MemoryBudget budget(100);
    std::atomic<int> inUse{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::uniform_int_distribution<int> size(1, 60);
            for (int call = 0; call < 200; ++call) {
                const int bytes = size(random);
                const auto share = budget.take(bytes);
                const int now = inUse += bytes;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                inUse -= bytes;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(most.load(), 100);
    EXPECT_EQ(budget.held(), 0);
}

TEST(MemoryBudget, ACallLargerThanTheBudgetRunsAloneAndALargeCallIsNotPassedOver) {
    MemoryBudget budget(100);
    {
        // Alone, it is admitted at once.
        const auto whole = budget.take(250);
        EXPECT_EQ(budget.held(), 250);
    }
    std::optional<MemoryBudget::Share> first(budget.take(60));
    std::atomic<bool> largeIn{false};
    std::atomic<bool> smallIn{false};
    std::thread large([&] {
        const auto share = budget.take(250); // waits for the others to go
        largeIn = true;
    });
    waitUntilQueued(budget, 1);
    std::thread small([&] {
        const auto share = budget.take(10); // would fit, but asked after the large one
        smallIn = true;
    });
    waitUntilQueued(budget, 2);
    EXPECT_FALSE(largeIn);
    EXPECT_FALSE(smallIn);
    // A call for nothing takes no room from them, and does not wait behind them.
    std::atomic<bool> nothingIn{false};
    std::thread nothing([&] {
        const auto share = budget.take(0);
        nothingIn = true;
    });
    while (!nothingIn && budget.waiting() < 3)
        std::this_thread::yield();
    EXPECT_TRUE(nothingIn);
    first.reset();
    nothing.join();
    large.join();
    small.join();
    EXPECT_TRUE(largeIn && smallIn);
    EXPECT_EQ(budget.held(), 0);
}

TEST(MemoryBudget, ReservedRoomIsLeftOutUntilItGoesAndACallStillRunsAloneWhenItFillsTheBudget) {
    MemoryBudget budget(100);
    std::optional<MemoryBudget::Share> weights(budget.reserve(60)); // taken at once, no call held
    EXPECT_EQ(budget.reserved(), 60);
    EXPECT_EQ(budget.held(), 0);
    std::optional<MemoryBudget::Share> first(budget.take(30));
    std::atomic<bool> secondIn{false};
    std::thread second([&] {
        const auto share = budget.take(20); // 30 + 20 fit in 100, not in the 40 left
        secondIn = true;
    });
    waitUntilQueued(budget, 1);
    EXPECT_FALSE(secondIn);
    weights.reset(); // the room comes back to the waiting call
    second.join();
    EXPECT_TRUE(secondIn);
    EXPECT_EQ(budget.reserved(), 0);
    first.reset();

    // Reservations larger than the whole budget: a call alone still runs, the next one waits.
    const auto towers = budget.reserve(150);
    std::optional<MemoryBudget::Share> alone(budget.take(10));
    std::atomic<bool> nextIn{false};
    std::thread next([&] {
        const auto share = budget.take(10);
        nextIn = true;
    });
    waitUntilQueued(budget, 1);
    EXPECT_FALSE(nextIn);
    alone.reset();
    next.join();
    EXPECT_TRUE(nextIn);
    EXPECT_EQ(budget.held(), 0);
    EXPECT_EQ(budget.reserved(), 150);
}

TEST(MemoryBudget, AShareNeverGivenBackDelaysLaterCallsOnlyForTheirPatience) {
    MemoryBudget budget(100, std::chrono::milliseconds(0));
    const auto lost = budget.take(100); // a call the watchdog gave up
    const auto late = budget.take(50);
    EXPECT_EQ(budget.held(), 150);
}

TEST(MemoryBudget, EachCallsShareGoingRunsTheReleaseHookOnceAfterItsRoomIsBack) {
    std::vector<std::int64_t> heldThen; // what the budget held when the hook ran
    MemoryBudget* self = nullptr;
    MemoryBudget budget(100, std::chrono::seconds(10), [&] {
        heldThen.push_back(self->held()); // would deadlock if run under the budget's lock
    });
    self = &budget;
    {
        std::optional<MemoryBudget::Share> large(budget.take(70));
        std::optional<MemoryBudget::Share> none(budget.take(0)); // a call for nothing counts too
        const auto weights = budget.reserve(20);                 // a reservation going runs no hook
        none.reset();
        EXPECT_EQ(heldThen, (std::vector<std::int64_t>{70}));
        MemoryBudget::Share moved(std::move(*large));
        large.reset(); // the moved-from share gives nothing back
        EXPECT_EQ(heldThen.size(), 1u);
    }
    EXPECT_EQ(heldThen, (std::vector<std::int64_t>{70, 0}));
    EXPECT_EQ(budget.reserved(), 0);
}

} // namespace
} // namespace quorrel
