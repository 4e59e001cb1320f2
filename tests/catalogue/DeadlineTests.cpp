#include "catalogue/Deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <stdexcept>
#include <string>

namespace quorrel {
namespace {

// A gate an operation waits on, so tests decide who wins without depending on timing.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

TEST(DeadlineTest, ReturnsTheValueOfAnOperationThatFinishesFirst) {
    // The limit is long; the call returns as soon as the value is there.
    EXPECT_EQ(Deadline::value(3600, [] { return std::string("engine"); }), "engine");
    EXPECT_EQ(Deadline::value(3600, 5, [] { return 42; }), 42);
}

TEST(DeadlineTest, RethrowsTheErrorOfAnOperationThatFailsFirst) {
    try {
        Deadline::value(3600, []() -> int { throw std::invalid_argument("no models"); });
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "no models");
    }
}

TEST(DeadlineTest, GivesNoValueWhenTheTimeRunsOutAndTheOperationFinishesLater) {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::promise<std::string>>();
    auto finishedFuture = finished->get_future();
    {
        std::optional<std::string> result = Deadline::value(0.02, [gate, finished] {
            gate->opened.wait();
            std::string value(1000, 'v');
            finished->set_value(value);
            return value;
        });
        EXPECT_FALSE(result);
    }
    // The caller's frame is gone; the operation still runs to its end and its value goes nowhere.
    gate->open.set_value();
    EXPECT_EQ(finishedFuture.get().size(), 1000u);
}

TEST(DeadlineTest, ALateErrorIsDropped) {
    auto gate = std::make_shared<Gate>();
    auto thrown = std::make_shared<std::promise<void>>();
    auto thrownFuture = thrown->get_future();
    auto result = Deadline::value(0, [gate, thrown]() -> int {
        gate->opened.wait();
        struct Signal {
            std::shared_ptr<std::promise<void>> promise;
            ~Signal() { promise->set_value(); }
        } signal{thrown};
        throw std::runtime_error("too late");
    });
    EXPECT_FALSE(result);
    gate->open.set_value();
    thrownFuture.wait();
}

TEST(DeadlineTest, LimitsThatAreNotPositiveWaitForNothing) {
    for (double limit : {0.0, -1.0, std::nan("")}) {
        auto gate = std::make_shared<Gate>();
        EXPECT_FALSE(Deadline::value(limit, [gate] {
            gate->opened.wait();
            return 1;
        }));
        gate->open.set_value();
    }
}

TEST(DeadlineTest, RacesCloseToTheLimitDeliverOneResult) {
    // Either side may win; whichever does, the caller gets exactly its result.
    for (int round = 0; round < 200; ++round) {
        auto result = Deadline::value(round % 2 == 0 ? 0.0 : 1e-5, [round] { return round; });
        if (result) {
            EXPECT_EQ(*result, round);
        }
    }
}

} // namespace
} // namespace quorrel
