// Analysing one minute of 1080p H.264 with sound: the three frames with faces and the text of the
// middle frame (VideoAnalyzer::analyze at 512 pixels), 25 seconds of sound as 16 kHz samples and
// their speech share (SpeechTranscriber::detect); beside it, the same three frames extracted by
// the ffmpeg command (one process per frame, input seeking, scaled to 512 pixels).
//
// The clip is made once by tests/fixtures/video/make-clip.sh hd (testsrc2 with a tone) in a
// temporary folder. Peak memory is the process's maximum resident set size (getrusage) after each
// benchmark, next to the size before the first one.
#include "analysis/AudioSamples.h"
#include "analysis/SpeechTranscriber.h"
#include "analysis/VideoAnalyzer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorrel;

double maxResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const fs::path& clip() {
    static const fs::path path = [] {
        char pattern[] = "/tmp/quorrel-bench-video-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        const fs::path file = fs::path(pattern) / "hd.mp4";
        const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests" /
                                "fixtures" / "video" / "make-clip.sh";
        const std::string command = "sh '" + script.string() + "' hd '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "could not make the clip with the ffmpeg command\n";
            std::abort();
        }
        std::cerr << "clip: " << file << " (" << fs::file_size(file) / 1024 << " KiB); resident "
                  << maxResidentMiB() << " MiB before the benchmarks\n";
        return file;
    }();
    return path;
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

} // namespace

BENCHMARK_MAIN();
