#include "runtime/ClipThreads.h"

#include <gtest/gtest.h>

#include <atomic>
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
                const int parts = 1 + (round * 7 + t) % 23;
                std::vector<std::atomic<int>> runs(parts);
                ClipThreads::run(parts, [&](int part) { runs[part].fetch_add(1); });
                for (const auto& count : runs) {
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

} // namespace
} // namespace quorrel
