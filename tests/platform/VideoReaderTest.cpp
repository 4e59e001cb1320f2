#include "platform/media/VideoReader.h"
#include "support/Facility.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// Clips made by tests/fixtures/video/make-clip.sh with the ffmpeg command, once per run.
class VideoClips : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<fixtures::TempDir>();
        s_folder = s_dir->path();
        for (const char* name : {"timed.mp4", "offset.ts", "rotated.mp4", "wide.mp4", "silent.mp4",
                                 "sound.m4a", "onekey.mp4", "keyed.mp4"}) {
            const std::string kind = fs::path(name).stem().string();
            const std::string command = "sh '" QUORREL_FIXTURES_DIR "/video/make-clip.sh' " + kind +
                                        " '" + (s_folder / name).string() + "'";
            if (std::system(command.c_str()) != 0)
                s_ready = false;
        }
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override {
        if (!s_ready)
            QUORREL_SKIP_WITHOUT_FACILITY() << "the ffmpeg command could not make the clips";
    }
    static fs::path clip(const char* name) { return s_folder / name; }

    static inline std::unique_ptr<fixtures::TempDir> s_dir;
    static inline fs::path s_folder;
    static inline bool s_ready = true;
};

// The timed clips show luma 16 + 4 × frame number at 5 frames a second: the frame's time.
double frameTime(const RgbaImage& image) {
    const auto* p = image.row(image.height / 2) + (image.width / 2) * 4;
    const double luma = p[1] * 219.0 / 255.0 + 16; // grey: limited-range luma to full-range RGB
    return std::round((luma - 16) / 4) / 5.0;
}

TEST_F(VideoClips, ReadsLengthDateAndTracks) {
    VideoReader timed(clip("timed.mp4"));
    EXPECT_NEAR(timed.duration(), 10.0, 0.1);
    ASSERT_TRUE(timed.creationDate());
    using namespace std::chrono;
    EXPECT_EQ(*timed.creationDate(),
              sys_days(year(2021) / 6 / 15) + hours(10) + minutes(20) + seconds(30));
    EXPECT_EQ(timed.audioTrackCount(), 1u);
    EXPECT_TRUE(timed.hasVideo());

    VideoReader silent(clip("silent.mp4"));
    EXPECT_EQ(silent.audioTrackCount(), 0u);
    EXPECT_FALSE(silent.creationDate());

    VideoReader sound(clip("sound.m4a"));
    EXPECT_FALSE(sound.hasVideo());
    EXPECT_EQ(sound.audioTrackCount(), 1u);
    EXPECT_FALSE(sound.frame(1, 0.5, 512));
}

TEST_F(VideoClips, DecodesTheFrameNearestTheTimeWithinTheTolerance) {
    struct Case {
        const char* file;
        double at;
        double tolerance;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"timed.mp4", 5.0, 0.5, 5.0},
        {"timed.mp4", 5.09, 0.5, 5.0},
        {"timed.mp4", 5.11, 0.5, 5.2},
        {"timed.mp4", 2.0, 0.5, 2.0},
        {"timed.mp4", 8.0, 0.5, 8.0},
        {"timed.mp4", 0.0, 0.5, 0.0},
        {"timed.mp4", 9.95, 0.5, 9.8},
        {"timed.mp4", 12.0, 0.5, std::nullopt},
        // MPEG-TS streams start at 1.4 s; asked times count from the clip's start.
        {"offset.ts", 5.0, 0.5, 5.0},
        {"offset.ts", 2.0, 0.5, 2.0},
    };
    for (const auto& c : cases) {
        VideoReader reader(clip(c.file));
        const auto frame = reader.frame(c.at, c.tolerance, 512);
        ASSERT_EQ(frame.has_value(), c.expected.has_value()) << c.file << " at " << c.at;
        if (frame) {
            EXPECT_NEAR(frameTime(*frame), *c.expected, 0.011) << c.file << " at " << c.at;
            EXPECT_EQ(frame->width, 64);
            EXPECT_EQ(frame->height, 48);
        }
    }
    // One reader asked in turn, backwards too.
    VideoReader reader(clip("timed.mp4"));
    for (double at : {8.0, 2.0, 5.0})
        EXPECT_NEAR(frameTime(*reader.frame(at, 0.5, 512)), at, 0.011);
}

// Several times at once give exactly the frames of one call per time, in the order asked: on
// clips with one key frame, with key frames between the times (and B-frames), in MPEG-TS, with
// equal times, unsorted times and a time past the end.
TEST_F(VideoClips, SeveralTimesGiveTheFramesOfOneCallPerTime) {
    struct Case {
        const char* file;
        std::vector<double> times;
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"timed.mp4", {2, 5, 8}, 0.5},         {"onekey.mp4", {2, 5, 8}, 0.5},
        {"keyed.mp4", {2, 5, 8}, 0.5},         {"keyed.mp4", {8, 2.5, 2, 5.9, 12}, 0.3},
        {"onekey.mp4", {0, 0, 0}, 0.5},        {"onekey.mp4", {9.95, 12, 5.11, 5.09}, 0.5},
        {"offset.ts", {2, 5, 8}, 0.5},         {"rotated.mp4", {0.4, 1, 1.6}, 0.5},
        {"keyed.mp4", {3.9, 4.1, 6.05}, 0.02},
    };
    for (const auto& c : cases) {
        VideoReader together(clip(c.file));
        const auto frames = together.frames(c.times, c.tolerance, 32);
        ASSERT_EQ(frames.size(), c.times.size());
        VideoReader oneByOne(clip(c.file));
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            const auto expected = oneByOne.frame(c.times[i], c.tolerance, 32);
            EXPECT_EQ(frames[i], expected) << c.file << " at " << c.times[i];
        }
    }
}

// Times that share a key frame are decoded in one pass; times with a key frame of their own
// still seek to it instead of decoding on.
TEST_F(VideoClips, TimesSharingAKeyFrameAreDecodedOnce) {
    struct Case {
        const char* file;
        std::size_t together;
        std::size_t oneByOne;
    };
    // At 5 frames a second: frames 0 to 40 once, against 0-10, 0-25 and 0-40; with a key frame
    // every 2 s, 10-10, 20-25 and 40-40 either way.
    for (const Case& c : {Case{"onekey.mp4", 41, 78}, Case{"keyed.mp4", 8, 8}}) {
        const std::vector<double> times = {2, 5, 8};
        VideoReader together(clip(c.file));
        const auto frames = together.frames(times, 0.5, 32);
        EXPECT_EQ(together.statistics().framesDecoded, c.together) << c.file;
        VideoReader oneByOne(clip(c.file));
        for (double at : times)
            ASSERT_TRUE(oneByOne.frame(at, 0.5, 32));
        EXPECT_EQ(oneByOne.statistics().framesDecoded, c.oneByOne) << c.file;
        EXPECT_EQ(std::count(frames.begin(), frames.end(), std::nullopt), 0);
    }
}

TEST_F(VideoClips, FramesComeOutUprightInDisplayProportionsAndNeverEnlarged) {
    VideoReader rotated(clip("rotated.mp4"));
    const auto upright = rotated.frame(1, 0.5, 512);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 48);
    EXPECT_EQ(upright->height, 64);
    // The display matrix turns the picture a quarter counter-clockwise (ffprobe: rotation=90;
    // the ffmpeg command shows it so): the white top-left quarter ends at the bottom left.
    const auto at = [&](int x, int y) {
        return upright->row(y)[x * 4];
    };
    EXPECT_GT(at(4, upright->height - 4), 230);
    EXPECT_LT(at(4, 4), 200);
    EXPECT_LT(at(upright->width - 4, 4), 200);
    EXPECT_LT(at(upright->width - 4, upright->height - 4), 200);

    VideoReader wide(clip("wide.mp4"));
    const auto stretched = wide.frame(1, 0.5, 512);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->width, 128);
    EXPECT_EQ(stretched->height, 48);
    const auto small = wide.frame(1, 0.5, 64);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 64);
    EXPECT_EQ(small->height, 24);
}

TEST_F(VideoClips, GarbageIsAReadError) {
    const auto garbage = s_folder / "garbage.mp4";
    std::ofstream(garbage) << std::string(4096, 'x');
    EXPECT_THROW(VideoReader{garbage}, VideoReader::ReadError);
    EXPECT_THROW(VideoReader{s_folder / "missing.mp4"}, VideoReader::ReadError);
}

TEST_F(VideoClips, AStopRequestAbortsReading) {
    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(VideoReader(clip("timed.mp4"), before.get_token()), Cancelled);

    std::stop_source during;
    VideoReader reader(clip("timed.mp4"), during.get_token());
    ASSERT_TRUE(reader.frame(1, 0.5, 64));
    during.request_stop();
    EXPECT_THROW(reader.frame(5, 0.5, 64), Cancelled);
}

TEST(VideoFrames, NearestStopsAtTheFirstFrameAtOrAfterTheTarget) {
    VideoFrames::Nearest nearest(5.0, 0.5);
    EXPECT_FALSE(nearest.offer(4.0)); // too early
    EXPECT_TRUE(nearest.offer(4.6));
    EXPECT_TRUE(nearest.offer(4.9));
    EXPECT_FALSE(nearest.done());
    EXPECT_FALSE(nearest.offer(5.2)); // farther than 4.9, and nothing later can be nearer
    EXPECT_TRUE(nearest.done());
    EXPECT_EQ(nearest.best(), 4.9);

    VideoFrames::Nearest late(5.0, 0.5);
    EXPECT_FALSE(late.offer(5.6)); // beyond the tolerance
    EXPECT_TRUE(late.done());
    EXPECT_FALSE(late.found());
}

TEST(VideoFrames, DisplaySize) {
    using VideoFrames::displaySize;
    using Size = VideoFrames::Size;
    EXPECT_EQ(displaySize(1920, 1080, 1, 0, 512), (Size{512, 288}));
    EXPECT_EQ(displaySize(1920, 1080, 1, 1, 512), (Size{288, 512}));
    EXPECT_EQ(displaySize(320, 240, 1, 0, 512), (Size{320, 240}));
    EXPECT_EQ(displaySize(720, 576, 16.0 / 15, 0, 1024), (Size{768, 576}));
    EXPECT_EQ(displaySize(10000, 10, 1, 0, 72), (Size{72, 1}));
}

TEST(VideoFrames, OrientTurnsClockwiseAndMirrors) {
    RgbaImage image(2, 1); // pixels a | b
    image.pixels = {1, 0, 0, 0, 2, 0, 0, 0};
    const auto turned = VideoFrames::orient(image, 1, false);
    ASSERT_EQ(turned.width, 1);
    ASSERT_EQ(turned.height, 2);
    EXPECT_EQ(turned.row(0)[0], 1); // the left pixel goes to the top
    EXPECT_EQ(turned.row(1)[0], 2);
    const auto back = VideoFrames::orient(image, 3, false);
    EXPECT_EQ(back.row(0)[0], 2);
    const auto half = VideoFrames::orient(image, 2, false);
    EXPECT_EQ(half.row(0)[0], 2);
    const auto mirrored = VideoFrames::orient(image, 0, true);
    EXPECT_EQ(mirrored.row(0)[0], 2);
}

} // namespace
} // namespace quorrel
