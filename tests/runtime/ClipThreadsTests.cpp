/*
 * Checks that concurrent runs on the shared pool call each part exactly once, and that the threads
 * are divided among the Pass objects alive at that moment.
 */
#include "runtime/ClipThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quorrel {
namespace {

TEST(ClipThreads, RunsEveryPartOnceFromManyCallersAtOnce) {
    ASSERT_GE(ClipThreads::count(), 1);
    constexpr int callers = 4;
    constexpr int rounds = 50;
    std::vector<std::thread> threads;
    std::vector<int> wrong(callers, 0);
    for (int t = 0; t < callers; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // Between 1 and 23 parts, differing between callers: round 3 of caller 2 gives 23
                // % 23 = 0, so one part.
                const int parts = 1 + (round * 7 + t) % 23;
                std::vector<std::atomic<int>> runs(parts);
                // The parts write to a local of this round by reference, so they must all have
                // finished when run returns.
                ClipThreads::run(parts, [&](int part) { runs[part].fetch_add(1); });
                for (const auto& count : runs) {
                    // Each caller adds to its own slot, and the slots are read after the joins, so
                    // no lock is needed.
                    wrong[t] += count.load() != 1;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(callers, 0));
}

TEST(ClipThreads, PassesInFlightShareThePool) {
    const int threads = ClipThreads::count();
    EXPECT_EQ(ClipThreads::share(), threads); // a lone pass gets the whole pool
    {
        std::vector<std::unique_ptr<ClipThreads::Pass>> passes;
        passes.push_back(std::make_unique<ClipThreads::Pass>());
        EXPECT_EQ(ClipThreads::share(), threads);
        passes.push_back(std::make_unique<ClipThreads::Pass>());
        EXPECT_EQ(ClipThreads::share(), std::max(1, threads / 2));
        // One pass more than threads: with 8 threads, 8 / 9 rounds down to 0, yet the share must
        // stay at 1.
        while (static_cast<int>(passes.size()) < threads + 1)
            passes.push_back(std::make_unique<ClipThreads::Pass>());
        EXPECT_EQ(ClipThreads::share(), 1);
        // With one thread each, a pass runs its parts itself.
        const auto caller = std::this_thread::get_id();
        int elsewhere = 0;
        ClipThreads::run(12, [&](int) { elsewhere += std::this_thread::get_id() != caller; });
        EXPECT_EQ(elsewhere, 0);
    }
    // The passes ended with the block above, so the full share must be back.
    EXPECT_EQ(ClipThreads::share(), threads);
}

} // namespace
} // namespace quorrel
