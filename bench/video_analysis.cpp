// Analysing one minute of 1080p H.264 with sound: the three frames with faces and the text of the
// middle frame (VideoAnalyzer::analyze at 512 pixels), 25 seconds of sound as 16 kHz samples and
// their speech share (SpeechTranscriber::detect); beside it, the same three frames extracted by
// the ffmpeg command (one process per frame, input seeking, scaled to 512 pixels).
//
// The three frames alone and the analysis of frames, faces and text are also timed both ways the
// reader can take them, side by side: one seek and decode per frame, and frames sharing a key
// frame in one pass. That is done for the minute of 1080p (a key frame every 2 s) and for 5 s of
// 720p with a single key frame, like the clips of the sort corpus; the counters give the frames
// decoded and the seeks per video.
//
// The clips are made once by tests/fixtures/video/make-clip.sh hd and short (testsrc2 with a
// tone) in a temporary folder. Peak memory is the process's maximum resident set size (getrusage)
// after each benchmark, next to the size before the first one.
#include "analysis/AudioSamples.h"
#include "analysis/SpeechTranscriber.h"
#include "analysis/VideoAnalyzer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorrel;

double maxResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const fs::path& folder() {
    static const fs::path path = [] {
        char pattern[] = "/tmp/quorrel-bench-video-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return fs::path(pattern);
    }();
    return path;
}

// The clip of a kind of make-clip.sh, made on first use.
const fs::path& clip(const std::string& kind = "hd") {
    static std::map<std::string, fs::path> made;
    if (const auto it = made.find(kind); it != made.end())
        return it->second;
    const fs::path file = folder() / (kind + ".mp4");
    const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" /
                            "video" / "make-clip.sh";
    const std::string command = "sh '" + script.string() + "' " + kind + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "could not make the clip with the ffmpeg command\n";
        std::abort();
    }
    std::cerr << "clip: " << file << " (" << fs::file_size(file) / 1024 << " KiB); resident "
              << maxResidentMiB() << " MiB before the benchmarks\n";
    return made.emplace(kind, file).first->second;
}

// The file's asset taking the frames with one seek and decode each (the asset's default).
class OneSeekPerFrame final : public VideoAnalyzer::FileAsset {
public:
    using FileAsset::FileAsset;
    std::vector<std::optional<RgbaImage>> frames(const std::vector<double>& seconds,
                                                 double tolerance, double maxSide) override {
        return Asset::frames(seconds, tolerance, maxSide);
    }
};

std::unique_ptr<VideoAnalyzer::FileAsset> asset(const fs::path& file, bool together) {
    if (together)
        return std::make_unique<VideoAnalyzer::FileAsset>(file);
    return std::make_unique<OneSeekPerFrame>(file);
}

const std::array<const char*, 2> kinds = {"hd", "short"};

void countPerVideo(benchmark::State& state, const VideoReader::Statistics& total) {
    const auto videos = static_cast<double>(state.iterations());
    state.counters["framesDecoded"] = static_cast<double>(total.framesDecoded) / videos;
    state.counters["seeks"] = static_cast<double>(total.seeks) / videos;
}

// The three frames at 512 pixels, as the analyser asks for them; range(0) the clip, range(1)
// whether together.
void threeFrames(benchmark::State& state) {
    const auto& file = clip(kinds[static_cast<std::size_t>(state.range(0))]);
    VideoReader::Statistics total;
    for (auto _ : state) {
        const auto video = asset(file, state.range(1) != 0);
        const double duration = video->duration();
        const double tolerance = std::max(0.02 * duration, 0.5);
        std::vector<double> times;
        for (double point : VideoAnalyzer::samplePoints)
            times.push_back(point * duration);
        benchmark::DoNotOptimize(video->frames(times, tolerance, 512));
        total.framesDecoded += video->reader().statistics().framesDecoded;
        total.seeks += video->reader().statistics().seeks;
    }
    countPerVideo(state, total);
}

// Frames, faces and on-screen text (VideoAnalyzer::analyze over the asset).
void framesFacesTextBothWays(benchmark::State& state) {
    const auto& file = clip(kinds[static_cast<std::size_t>(state.range(0))]);
    VideoReader::Statistics total;
    for (auto _ : state) {
        const auto video = asset(file, state.range(1) != 0);
        benchmark::DoNotOptimize(
            VideoAnalyzer::analyze(*video, 512, VideoAnalyzer::builtInVision()));
        total.framesDecoded += video->reader().statistics().framesDecoded;
        total.seeks += video->reader().statistics().seeks;
    }
    countPerVideo(state, total);
    state.counters["maxRSS_MiB"] = maxResidentMiB();
}

void whole(benchmark::State& state) {
    const auto& file = clip();
    double speech = 0;
    for (auto _ : state) {
        const auto facts = VideoAnalyzer::analyze(file, 512);
        const auto samples = VideoAnalyzer::audioSamples(file, VideoAnalyzer::speechWindow);
        const auto result = SpeechTranscriber::detect(samples);
        speech = result.speechFraction.value_or(-1);
        benchmark::DoNotOptimize(facts);
    }
    state.counters["speechShare"] = speech;
    state.counters["maxRSS_MiB"] = maxResidentMiB();
}

void framesFacesText(benchmark::State& state) {
    const auto& file = clip();
    for (auto _ : state)
        benchmark::DoNotOptimize(VideoAnalyzer::analyze(file, 512));
    state.counters["maxRSS_MiB"] = maxResidentMiB();
}

void soundAndSpeech(benchmark::State& state) {
    const auto& file = clip();
    for (auto _ : state) {
        const auto samples = VideoAnalyzer::audioSamples(file, VideoAnalyzer::speechWindow);
        benchmark::DoNotOptimize(SpeechTranscriber::detect(samples));
    }
    state.counters["maxRSS_MiB"] = maxResidentMiB();
}

void classifierOnly(benchmark::State& state) {
    const auto samples = VideoAnalyzer::audioSamples(clip(), VideoAnalyzer::speechWindow);
    for (auto _ : state)
        benchmark::DoNotOptimize(SpeechDetector::speechFraction(samples, 16000));
}

void ffmpegCommandFrames(benchmark::State& state) {
    const auto& file = clip();
    const fs::path out = file.parent_path() / "frame.png";
    for (auto _ : state) {
        for (double at : {12.0, 30.0, 48.0}) {
            const std::string command = "ffmpeg -nostdin -v error -y -ss " + std::to_string(at) +
                                        " -i '" + file.string() +
                                        "' -frames:v 1 -vf scale=512:-2 '" + out.string() + "'";
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("the ffmpeg command failed");
        }
    }
}

BENCHMARK(whole)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(framesFacesText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(soundAndSpeech)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(classifierOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ffmpegCommandFrames)->Unit(benchmark::kMillisecond)->Iterations(5);
// Arguments: clip (0 the minute of 1080p, 1 the 5 s of 720p), then 0 one seek per frame, 1
// together.
BENCHMARK(threeFrames)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"clip", "together"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(framesFacesTextBothWays)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"clip", "together"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
