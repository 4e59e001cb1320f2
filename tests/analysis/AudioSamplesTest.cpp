#include "analysis/AudioSamples.h"

#include "platform/media/AudioDecoder.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorrel;
using fixtures::TempDir;

TEST(AudioSamples, StereoIsAveragedToMonoAt16kHz) {
    TempDir dir;
    struct Case {
        std::string name;
        double left, right, wantRms;
    };
    // A 440 Hz sine of amplitude a has a root mean square of a / √2.
    for (const Case& c : {Case{"same.wav", 0.5, 0.5, 0.5 / std::sqrt(2.0)},
                          Case{"uneven.wav", 0.6, 0.2, 0.4 / std::sqrt(2.0)},
                          Case{"opposed.wav", 0.5, -0.5, 0.0}}) {
        fixtures::writeWav(
            dir / c.name, 44100,
            {fixtures::sine(44100, 2.0, 440, c.left), fixtures::sine(44100, 2.0, 440, c.right)});
        const std::vector<float> samples = VideoAnalyzer::audioSamples(dir / c.name, 25);
        EXPECT_NEAR(static_cast<double>(samples.size()), 32000, 50) << c.name;
        EXPECT_NEAR(VideoAnalyzer::rms(samples), c.wantRms, 0.005) << c.name;
    }
}

TEST(AudioSamples, ReadsOnlyTheAskedSeconds) {
    TempDir dir;
    fixtures::writeWav(dir / "ten.wav", 16000, {fixtures::sine(16000, 10.0, 220, 0.3)});
    EXPECT_NEAR(static_cast<double>(VideoAnalyzer::audioSamples(dir / "ten.wav", 25).size()),
                160000, 50);
    EXPECT_EQ(VideoAnalyzer::audioSamples(dir / "ten.wav", 1.5).size(), 24000u);
    EXPECT_TRUE(VideoAnalyzer::audioSamples(dir / "ten.wav", 0).empty());
    // Six channels are still one mean, with the same level.
    std::vector<std::vector<float>> six(6, fixtures::sine(48000, 1.0, 300, 0.25));
    fixtures::writeWav(dir / "six.wav", 48000, six);
    EXPECT_NEAR(VideoAnalyzer::rms(VideoAnalyzer::audioSamples(dir / "six.wav", 25)),
                0.25 / std::sqrt(2.0), 0.005);
}

TEST(AudioSamples, NoSoundTrackIsAnEmptyListNotAnError) {
    TempDir dir;
    // A raw YUV4MPEG2 video of two grey 16 × 16 frames: a video stream and nothing else.
    std::string video = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n";
    for (int frame = 0; frame < 2; ++frame)
        video += "FRAME\n" + std::string(16 * 16 * 3 / 2, '\x80');
    fixtures::writeBytes(dir / "silent.y4m", video);
    EXPECT_TRUE(VideoAnalyzer::audioSamples(dir / "silent.y4m", 25).empty());
}

TEST(AudioSamples, UnreadableFilesThrow) {
    TempDir dir;
    fixtures::writeBytes(dir / "noise.mp3", std::string(64, '\x01'));
    EXPECT_THROW(VideoAnalyzer::audioSamples(dir / "missing.wav", 25), AudioDecoder::ReadError);
    EXPECT_THROW(VideoAnalyzer::audioSamples(dir / "noise.mp3", 25), Error);
}

TEST(AudioSamples, RootMeanSquare) {
    EXPECT_EQ(VideoAnalyzer::rms({}), 0.0f);
    EXPECT_NEAR(VideoAnalyzer::rms({3.0f, -4.0f}), 3.5355, 1e-3);
}
