// The CLIP runtime's speed on a ViT-B/32-sized checkpoint: the image encoder per picture at
// batch 1, and the text encoder for a short prompt. Run through bench/clip-bench.sh, which makes
// the checkpoint and sets:
//   CLIP_BENCH_PACKAGE  the checkpoint package (config.json + model.safetensors)
//   CLIP_BENCH_THREADS  the BLAS thread count (default: the runtime's own choice)
// Reports each encoder's time, its achieved GFLOP/s and, at the end, the peak resident memory.

#include "runtime/ClipCompiler.h"
#include "runtime/ClipEncoder.h"
#include "runtime/ModelRuntime.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

namespace {

using namespace quorrel;

std::shared_ptr<const CompiledModel> s_image;
std::shared_ptr<const CompiledModel> s_text;

// Multiply-adds counted as two operations, as the runtime executes them (the last layer computes
// only the pooled row after its keys and values).
double encoderFlops(const ClipTowerConfig& c, int rows) {
    const double d = c.hidden;
    const double f = c.intermediate;
    const double n = rows;
    const double full = 2 * n * d * 3 * d + 2 * 2 * n * n * d + 2 * n * d * d + 2 * 2 * n * d * f;
    const double last = 2 * n * d * 3 * d + 2 * 2 * n * d + 2 * d * d + 2 * 2 * d * f;
    double total = (c.layers - 1) * full + last + 2 * d * c.projection;
    if (c.kind == ClipTowerConfig::Kind::image) {
        total += 2 * (n - 1) * d * c.channels * c.patchSize * c.patchSize;
    }
    return total;
}

RgbaImage picture(int size) {
    RgbaImage image(size, size);
    std::mt19937 random(7);
    for (auto& byte : image.pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

void imageEncoder(benchmark::State& state) {
    const auto& encoder = static_cast<const ClipEncoder&>(*s_image);
    FeatureMap inputs;
    inputs.emplace("image", picture(encoder.config().imageSize));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s_image->predict(inputs));
    }
    state.counters["GFLOP/s"] =
        benchmark::Counter(encoderFlops(encoder.config(), encoder.config().tokens()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate);
}

// "a photo of a cat" in the CLIP vocabulary: 7 tokens, padded to the context of 77.
constexpr int promptTokens = 7;
FeatureMap promptInputs() {
    MultiArray ids;
    ids.type = ArrayType::int32;
    ids.shape = {1, 77};
    ids.ints = {49406, 320, 1125, 539, 320, 2368, 49407};
    ids.ints.resize(77, 0);
    FeatureMap inputs;
    inputs.emplace("input_ids", ids);
    return inputs;
}

void textEncoder(benchmark::State& state) {
    const auto& encoder = static_cast<const ClipEncoder&>(*s_text);
    const FeatureMap inputs = promptInputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s_text->predict(inputs));
    }
    state.counters["GFLOP/s"] =
        benchmark::Counter(encoderFlops(encoder.config(), promptTokens) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    const char* package = std::getenv("CLIP_BENCH_PACKAGE");
    if (!package) {
        std::cerr << "CLIP_BENCH_PACKAGE is not set (run bench/clip-bench.sh)\n";
        return 2;
    }
    const char* threads = std::getenv("CLIP_BENCH_THREADS");
    const int count = setModelThreads(threads ? std::atoi(threads) : 0);
    const std::filesystem::path out = std::filesystem::path(package).parent_path();
    ClipCompiler::compilePackage(package, out);
    const auto targets = ClipCompiler::targets(package, out);
    s_image = CompiledModel::load(targets[0]);
    s_text = CompiledModel::load(targets[1]);
    std::printf("clip: %d BLAS threads\n", count);
    {
        // The same prompt's first values, to compare with ONNX Runtime's.
        const auto embedding =
            std::get<MultiArray>(s_text->predict(promptInputs()).at("text_embeds")).floats;
        std::printf("clip: text embedding starts %.5f %.5f %.5f %.5f\n", embedding[0], embedding[1],
                    embedding[2], embedding[3]);
    }

    // The fastest of several repetitions is the figure least disturbed by other work on the
    // machine; the median is reported beside it.
    const auto fastest = [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    };
    benchmark::RegisterBenchmark("clip/image_encoder", imageEncoder)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("clip/text_encoder_short_prompt", textEncoder)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", fastest);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("clip: peak resident memory %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
