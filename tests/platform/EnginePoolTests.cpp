#include "platform/vision/EnginePool.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

struct Engine {
    int serial;
    int calls = 0; // calls in progress
};

TEST(EnginePool, EnginesAreMadeOnceAndNeverLentTwiceAtOnce) {
    int made = 0;
    EnginePool<Engine> pool([&] { return std::make_unique<Engine>(Engine{made++}); }, 2);
    {
        auto first = pool.borrow();
        EXPECT_EQ(first->serial, 0);
    }
    // The engine comes back and serves the next call: nothing new is made.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(pool.borrow()->serial, 0);
    EXPECT_EQ(made, 1);

    // A call that never returns keeps its engine: every later call gets another one.
    std::optional<EnginePool<Engine>::Loan> abandoned(pool.borrow());
    const int lost = (*abandoned)->serial;
    std::set<int> lent;
    for (int call = 0; call < 4; ++call) {
        auto loan = pool.borrow();
        EXPECT_NE(loan->serial, lost);
        lent.insert(loan->serial);
    }
    EXPECT_EQ(lent, std::set<int>{1});
    // Two calls at once get two engines; at most `keep` idle ones stay.
    {
        auto a = pool.borrow();
        auto b = pool.borrow();
        EXPECT_NE(a->serial, b->serial);
        EXPECT_NE(b->serial, lost);
        auto c = pool.borrow();
    }
    EXPECT_EQ(pool.idle(), 2u);
    abandoned.reset(); // a late return is kept only if there is room
    EXPECT_EQ(pool.idle(), 2u);
}

TEST(EnginePool, ManyThreadsNeverShareAnEngine) {
    std::atomic<int> made{0};
    // The pool keeps as many as there are threads: one that keeps fewer drops the extras when
    // more than that are out at once and makes them anew, and then the count below depends on
    // how the threads happened to run.
    EnginePool<Engine> pool([&] { return std::make_unique<Engine>(Engine{made++}); }, 8);
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int call = 0; call < 50; ++call) {
                auto loan = pool.borrow();
                if (++loan->calls != 1)
                    shared.fetch_add(1);
                std::this_thread::yield();
                --loan->calls;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_LE(made.load(), 8);
}

} // namespace
} // namespace quorrel
