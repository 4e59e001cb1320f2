#include "analysis/VideoAnalyzer.h"

#include "platform/media/VideoReader.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// An asset that records the frames asked of it. Frame i is 16 × 9 pixels filled with value i.
struct ScriptedAsset : VideoAnalyzer::Asset {
    double length = 10;
    std::size_t audioTracks = 1;
    std::optional<Date> date;
    bool dateThrows = false;
    bool durationThrows = false;
    std::vector<int> failing; // indices of frames that cannot be extracted
    bool cancelAt1 = false;
    std::vector<std::tuple<double, double, double>> asked; // (seconds, tolerance, maxSide)

    double duration() override {
        if (durationThrows)
            throw VideoReader::ReadError();
        return length;
    }
    std::optional<Date> creationDate() override {
        if (dateThrows)
            throw std::runtime_error("no metadata");
        return date;
    }
    std::size_t audioTrackCount() override { return audioTracks; }
    std::optional<RgbaImage> frame(double seconds, double tolerance, double maxSide) override {
        const int index = static_cast<int>(asked.size());
        asked.emplace_back(seconds, tolerance, maxSide);
        if (cancelAt1 && index == 1)
            throw Cancelled();
        if (std::find(failing.begin(), failing.end(), index) != failing.end()) {
            if (index == 2)
                throw VideoReader::ReadError(); // a throw counts like an absent frame
            return std::nullopt;
        }
        RgbaImage image(16, 9);
        std::fill(image.pixels.begin(), image.pixels.end(), static_cast<std::uint8_t>(index));
        return image;
    }
};

// Faces per frame value; the text names the frame it was asked of.
VideoAnalyzer::Vision scriptedVision(std::map<int, std::vector<NormalizedRect>> faces = {}) {
    return {[faces](const RgbaImage& image) {
                const auto it = faces.find(image.pixels[0]);
                return it == faces.end() ? std::vector<NormalizedRect>{} : it->second;
            },
            [](const RgbaImage& image, int maxLines) {
                return "frame " + std::to_string(image.pixels[0]) + " lines " +
                       std::to_string(maxLines);
            }};
}

TEST(VideoAnalyzer, AsksForThreeFramesWithinTheTolerance) {
    struct Case {
        double duration;
        std::vector<double> times;
        double tolerance;
        double reported;
    };
    const std::vector<Case> cases = {
        {10, {2, 5, 8}, 0.5, 10},
        {100, {20, 50, 80}, 2, 100},
        {std::numeric_limits<double>::infinity(), {0, 0, 0}, 0.5, 0},
        {std::nan(""), {0, 0, 0}, 0.5, 0},
    };
    for (const auto& c : cases) {
        ScriptedAsset asset;
        asset.length = c.duration;
        const auto facts = VideoAnalyzer::analyze(asset, 512, scriptedVision());
        ASSERT_EQ(asset.asked.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(std::get<0>(asset.asked[i]), c.times[i], 1e-9) << c.duration;
            EXPECT_NEAR(std::get<1>(asset.asked[i]), c.tolerance, 1e-9) << c.duration;
            EXPECT_EQ(std::get<2>(asset.asked[i]), 512);
        }
        EXPECT_EQ(facts.duration, c.reported);
        EXPECT_EQ(facts.frames.size(), 3u);
        EXPECT_EQ(facts.screenText, "frame 1 lines 3"); // the middle frame
        ASSERT_TRUE(facts.triptych);
        EXPECT_EQ(facts.triptych->height, 448);
    }
}

TEST(VideoAnalyzer, MissingFramesLeaveTheOthers) {
    ScriptedAsset asset;
    asset.failing = {1};
    auto facts = VideoAnalyzer::analyze(asset, 512, scriptedVision());
    ASSERT_EQ(facts.frames.size(), 2u);
    EXPECT_EQ(facts.frames[0].pixels[0], 0);
    EXPECT_EQ(facts.frames[1].pixels[0], 2);
    EXPECT_EQ(facts.screenText, "frame 2 lines 3"); // index 1 of 2: the 80 % frame

    ScriptedAsset one;
    one.failing = {0, 2};
    facts = VideoAnalyzer::analyze(one, 512, scriptedVision());
    ASSERT_EQ(facts.frames.size(), 1u);
    EXPECT_EQ(facts.screenText, "frame 1 lines 3");

    ScriptedAsset none;
    none.failing = {0, 1, 2};
    facts = VideoAnalyzer::analyze(none, 512, scriptedVision({{0, {{0, 0, 1, 1}}}}));
    EXPECT_TRUE(facts.frames.empty());
    EXPECT_FALSE(facts.triptych);
    EXPECT_EQ(facts.framesWithFace, 0);
    EXPECT_EQ(facts.largestFace, 0);
    EXPECT_EQ(facts.screenText, "");
}

TEST(VideoAnalyzer, CountsFaceFramesAndTheLargestFace) {
    ScriptedAsset asset;
    const auto facts =
        VideoAnalyzer::analyze(asset, 512,
                               scriptedVision({{0, {{0.1, 0.1, 0.3, 0.5}, {0.5, 0.5, 0.1, 0.1}}},
                                               {2, {{0, 0, 0.2, 0.2}}}}));
    EXPECT_EQ(facts.framesWithFace, 2);
    EXPECT_DOUBLE_EQ(facts.largestFace, 0.15);
}

TEST(VideoAnalyzer, DateSoundAndFailures) {
    ScriptedAsset dated;
    dated.date = Date(std::chrono::seconds(1'600'000'000));
    dated.audioTracks = 0;
    auto facts = VideoAnalyzer::analyze(dated, 512, scriptedVision());
    EXPECT_EQ(facts.creationDate, dated.date);
    EXPECT_FALSE(facts.hasAudio);

    ScriptedAsset undated;
    undated.date = dated.date;
    undated.dateThrows = true;
    facts = VideoAnalyzer::analyze(undated, 512, scriptedVision());
    EXPECT_FALSE(facts.creationDate);
    EXPECT_TRUE(facts.hasAudio);

    ScriptedAsset broken;
    broken.durationThrows = true;
    EXPECT_THROW(VideoAnalyzer::analyze(broken, 512, scriptedVision()), VideoReader::ReadError);
    EXPECT_TRUE(broken.asked.empty());

    ScriptedAsset stopped;
    stopped.cancelAt1 = true;
    EXPECT_THROW(VideoAnalyzer::analyze(stopped, 512, scriptedVision()), Cancelled);
    EXPECT_EQ(stopped.asked.size(), 2u);
}

// The file road end to end on clips made with the ffmpeg command.
TEST(VideoAnalyzer, AnalysesAFile) {
    char pattern[] = "/tmp/quorrel-video-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path folder = pattern;
    const auto make = [&](const char* kind, const char* name) {
        const std::string command = "sh '" QUORREL_FIXTURES_DIR "/video/make-clip.sh' " +
                                    std::string(kind) + " '" + (folder / name).string() + "'";
        return std::system(command.c_str()) == 0;
    };
    if (!make("timed", "timed.mp4") || !make("sound", "sound.m4a")) {
        fs::remove_all(folder);
        QUORREL_SKIP_WITHOUT_FACILITY() << "the ffmpeg command could not make the clips";
    }
    const auto facts = VideoAnalyzer::analyze(folder / "timed.mp4", 32);
    EXPECT_NEAR(facts.duration, 10, 0.1);
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_TRUE(facts.creationDate);
    ASSERT_EQ(facts.frames.size(), 3u);
    EXPECT_EQ(facts.frames[0].width, 32);
    EXPECT_EQ(facts.frames[0].height, 24);
    // Later frames are brighter.
    EXPECT_LT(facts.frames[0].pixels[0], facts.frames[1].pixels[0]);
    EXPECT_LT(facts.frames[1].pixels[0], facts.frames[2].pixels[0]);
    ASSERT_TRUE(facts.triptych);
    EXPECT_EQ(facts.triptych->height, 448);
    EXPECT_EQ(facts.triptych->width, 3 * 597 + 2 * 8);
    EXPECT_EQ(facts.framesWithFace, 0);

    const auto sound = VideoAnalyzer::analyze(folder / "sound.m4a", 512);
    EXPECT_TRUE(sound.hasAudio);
    EXPECT_TRUE(sound.frames.empty());
    EXPECT_FALSE(sound.triptych);

    std::ofstream(folder / "garbage.mov") << std::string(1000, '\x7f');
    EXPECT_THROW(VideoAnalyzer::analyze(folder / "garbage.mov", 512), Error);
    fs::remove_all(folder);
}

} // namespace
} // namespace quorrel
