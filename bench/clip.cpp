// The CLIP runtime's speed on a ViT-B/32-sized checkpoint: the image encoder per picture at
// batch 1, and the text encoder for a short prompt. Run through bench/clip-bench.sh, which makes
// the checkpoint and sets:
//   CLIP_BENCH_PACKAGE  the checkpoint package (config.json + model.safetensors)
//   CLIP_BENCH_THREADS  the runtime's thread count (default: the runtime's own choice)
//   CLIP_BENCH_CALLERS  when set and not empty, also the image encoder called from that many
//   threads at once
//                       (as many analyses do), in images per second for them all
// Reports each encoder's time, its achieved GFLOP/s and, at the end, the peak resident memory.
// clip/product/... sets the runtime's packed weight product beside OpenBLAS's sgemm on the
// tower's shapes, on one thread.

#include "runtime/ClipCompiler.h"
#include "runtime/ClipEncoder.h"
#include "runtime/ModelRuntime.h"
#include "runtime/PackedMatrix.h"

#include <benchmark/benchmark.h>
#include <cblas.h>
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

void imageEncoderCallers(benchmark::State& state) {
    const auto& encoder = static_cast<const ClipEncoder&>(*s_image);
    FeatureMap inputs;
    inputs.emplace("image", picture(encoder.config().imageSize));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s_image->predict(inputs));
    }
    state.counters["images/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// C += A * B for A of rows x k and a weight matrix B of k x n: packed (range(3) = 1) or through
// cblas_sgemm on the row-major matrix (0), as a weight product of the runtime ran before.
void product(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> a(static_cast<std::size_t>(rows) * k);
    std::vector<float> b(static_cast<std::size_t>(k) * n);
    std::vector<float> c(static_cast<std::size_t>(rows) * n);
    std::generate(a.begin(), a.end(), [&] { return value(random); });
    std::generate(b.begin(), b.end(), [&] { return value(random); });
    const PackedMatrix packed(b.data(), k, n, n);
    for (auto _ : state) {
        if (state.range(3)) {
            packed.multiplyAdd(rows, a.data(), k, c.data(), n);
        } else {
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, n, k, 1.0f, a.data(), k,
                        b.data(), n, 1.0f, c.data(), n);
        }
        benchmark::ClobberMemory();
    }
    state.counters["GFLOP/s"] = benchmark::Counter(2.0 * rows * k * n * 1e-9,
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
    if (const char* callers = std::getenv("CLIP_BENCH_CALLERS"); callers && *callers) {
        benchmark::RegisterBenchmark("clip/image_encoder_callers", imageEncoderCallers)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3.0)
            ->Threads(std::max(1, std::atoi(callers)));
    }
    {
        // The ViT-B/32 image tower's products (50 tokens) and the text tower's for the short
        // prompt, plus one pooled row.
        const auto& image = static_cast<const ClipEncoder&>(*s_image).config();
        const auto& text = static_cast<const ClipEncoder&>(*s_text).config();
        const long rows = image.tokens();
        const long d = image.hidden;
        const long ff = image.intermediate;
        const long t = text.hidden;
        auto* products = benchmark::RegisterBenchmark("clip/product", product);
        for (const std::vector<long>& shape :
             std::vector<std::vector<long>>{{rows, d, 3 * d},
                                            {rows, d, ff},
                                            {rows, ff, d},
                                            {promptTokens, t, 4 * t},
                                            {promptTokens, 4 * t, t},
                                            {1, d, ff}}) {
            for (long packed : {0L, 1L}) {
                products->Args({shape[0], shape[1], shape[2], packed});
            }
        }
        products->ArgNames({"rows", "k", "n", "packed"})->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("clip: peak resident memory %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
