/*
 * Feeds FrameProbe hand-timed frames and checks that leaving a stage writes one summary line,
 * unless the stage had a single frame.
 */
#include "scene/FrameProbe.h"
#include "scene/SceneFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrel {
namespace {

TEST(FrameProbe, OneLinePerStageOfTwoFramesOrMore) {
    testing::FakeClock clock;
    std::vector<std::string> lines;
    FrameProbe probe(clock, [&](std::string_view line) { lines.emplace_back(line); });
    using Stage = SceneEngine::Stage;
    EXPECT_EQ(probe.record(Stage::idle, 0), clock.time);
    // Sixty steps of 1/60 s and one of 50 ms make 1.05 s for 61 frames, about 58 fps, and the long
    // step is the worst frame.
    for (int i = 0; i < 61; ++i) {
        probe.record(Stage::collecting, 160);
        clock.time += i == 30 ? 0.05 : 1.0 / 60;
    }
    EXPECT_TRUE(lines.empty());
    probe.record(Stage::sorting, 160); // one frame: no line
    clock.time += 0.1;
    probe.record(Stage::ending, 160);
    probe.record(Stage::done, 160);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "scene: collecting 1.0 s · 58 fps · worst frame 50 ms · 160 tiles");
    EXPECT_EQ(FrameProbe::line(Stage::sorting, 2.44, 147, 0.0184, 180),
              "scene: sorting 2.4 s · 60 fps · worst frame 18 ms · 180 tiles");
}

} // namespace
} // namespace quorrel
