// Our 768-pixel thumbnail of a 12-megapixel JPEG against `vipsthumbnail` on the same file.
// Target: at most 1.2× the command's time. Prints per-file times and peak memory after the
// Google Benchmark table.

#include "BenchSupport.h"

#include "analysis/ImageTools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace quorrel;

namespace {

std::filesystem::path g_dir;
std::filesystem::path g_jpeg;

// A photo-like 4000 × 3000 picture: smooth colour fields with fine noise, so the JPEG has a
// camera-like size.
RgbaImage photo() {
    RgbaImage image(4000, 3000);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const double u = x / 4000.0, v = y / 3000.0;
            const int base[3] = {static_cast<int>(128 + 100 * std::sin(6 * u + 2 * v)),
                                 static_cast<int>(128 + 90 * std::cos(4 * v - 3 * u)),
                                 static_cast<int>(128 + 80 * std::sin(9 * u * v + 1))};
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

void BM_ourThumbnail(benchmark::State& state) {
    for (auto _ : state) {
        auto thumb = ImageTools::thumbnail(g_jpeg, 768);
        if (!thumb || thumb->width != 768)
            state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(thumb);
    }
}

void BM_vipsthumbnailCommand(benchmark::State& state) {
    const std::string out = (g_dir / "vips-%s.jpg").string();
    for (auto _ : state) {
        bench::Run run =
            bench::runCommand({"vipsthumbnail", g_jpeg.string(), "-s", "768", "-o", out});
        if (run.status != 0)
            state.SkipWithError("vipsthumbnail failed");
        state.SetIterationTime(run.seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    Vips::start();
    if (bench::peakRun(argc, argv,
                       [](const std::string& file) { ImageTools::thumbnail(file, 768); }))
        return 0;
    g_dir = bench::scratchDir();
    g_jpeg = g_dir / "photo-12mp.jpg";
    if (!bench::save(photo(), g_jpeg, "[Q=90]"))
        return 1;
    std::printf("file: %s (%ju bytes, 4000 x 3000)\n", g_jpeg.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(g_jpeg)));

    benchmark::RegisterBenchmark("our thumbnail 768", BM_ourThumbnail)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(3.0);
    benchmark::RegisterBenchmark("vipsthumbnail -s 768", BM_vipsthumbnailCommand)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(3.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const long ours = bench::selfPeakKiB(g_jpeg.string());
    const long baseline = bench::selfPeakKiB("-");
    const long command = bench::peakKiB(
        {"vipsthumbnail", g_jpeg.string(), "-s", "768", "-o", (g_dir / "vips-%s.jpg").string()});
    std::printf(
        "peak memory: our thumbnail %ld KiB (process baseline %ld KiB), vipsthumbnail %ld KiB\n",
        ours, baseline, command);
    std::filesystem::remove_all(g_dir);
    return 0;
}
