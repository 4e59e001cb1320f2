#include "engine/Watchdog.h"

#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace quorrel;
using quorrel::testing::ManualClock;
using quorrel::testing::PrivateHome;

namespace {

MediaItem itemOf(std::int64_t id, MediaKind kind) {
    MediaItem item;
    item.id = id;
    item.kind = kind;
    item.url = "/nowhere/clip" + std::to_string(id) + ".mp4";
    return item;
}

struct Stalls {
    std::vector<std::string> steps;
    Watchdog::StallSink sink() {
        return [this](const std::string& step) {
            steps.push_back(step);
        };
    }
};

class WatchdogTest : public ::testing::Test {
protected:
    PrivateHome home;
    ManualClock clock;
    std::shared_ptr<Pass1Watch> watch = std::make_shared<Pass1Watch>(clock.function());
    Watchdog dog{watch, 20.0};
    Stalls stalls;
};

} // namespace

TEST_F(WatchdogTest, StepOverTheLimitIsSwitchedOffOnce) {
    const MediaItem first = itemOf(1, MediaKind::video);
    const MediaItem second = itemOf(2, MediaKind::video);
    watch->beginStep(first.id, "video frames");
    clock.advance(5);
    watch->beginStep(second.id, "video frames");

    clock.advance(15.0); // the first file: exactly the limit
    EXPECT_FALSE(dog.check(first, stalls.sink()));
    EXPECT_FALSE(dog.check(second, stalls.sink()));
    clock.advance(0.25);
    EXPECT_TRUE(dog.check(first, stalls.sink()));
    EXPECT_TRUE(watch->isOff("video frames"));
    EXPECT_EQ(stalls.steps, std::vector<std::string>{"video frames"});
    EXPECT_FALSE(watch->current(first.id));
    EXPECT_EQ(watch->totals().at("video frames").count, 1);
    EXPECT_NEAR(watch->totals().at("video frames").seconds, 20.25, 1e-9);

    // The second file was in the step when it went off: given up at its next look, quietly.
    EXPECT_TRUE(dog.check(second, stalls.sink()));
    EXPECT_EQ(stalls.steps.size(), 1u);
    EXPECT_EQ(home.logged("watchdog: "),
              std::vector<std::string>{"watchdog: a video was stuck in video frames for 20 s · "
                                       "video frames is off for the rest of this sort"});
    EXPECT_EQ(dog.switchedOff(), std::vector<std::string>{"video frames"});
}

TEST_F(WatchdogTest, FileThatBeginsAnOffStepOnlyPassesThrough) {
    const MediaItem stuck = itemOf(1, MediaKind::photo);
    const MediaItem later = itemOf(2, MediaKind::photo);
    watch->beginStep(stuck.id, "vision");
    clock.advance(20.5);
    ASSERT_TRUE(dog.check(stuck, stalls.sink()));

    // Begun after the switch-off: the step's work is skipped, so the file goes on...
    clock.advance(1);
    watch->beginStep(later.id, "vision");
    clock.advance(0.25);
    EXPECT_FALSE(dog.check(later, stalls.sink()));
    EXPECT_TRUE(watch->current(later.id));
    // ...unless it really sits there past the limit.
    clock.advance(20);
    EXPECT_TRUE(dog.check(later, stalls.sink()));
    EXPECT_EQ(stalls.steps.size(), 1u);
}

TEST_F(WatchdogTest, LooksThatFindNothingChangeNothing) {
    const MediaItem idle = itemOf(3, MediaKind::audio);
    EXPECT_FALSE(dog.check(idle, stalls.sink())); // never began a step

    watch->beginStep(idle.id, "audio");
    clock.advance(30);
    watch->endItem(idle.id); // a long step that ended before the look
    EXPECT_FALSE(dog.check(idle, stalls.sink()));
    EXPECT_FALSE(watch->isOff("audio"));

    // A step switched off by someone else, at a moment the watchdog does not know.
    const MediaItem caught = itemOf(4, MediaKind::document);
    watch->beginStep(caught.id, "document");
    watch->switchOff("document");
    EXPECT_TRUE(dog.check(caught, stalls.sink()));
    EXPECT_TRUE(stalls.steps.empty());
}
