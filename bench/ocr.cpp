// Our text recognition of a 1080p frame against the `tesseract` command on the same picture.
// Target: at most 1.0× the command's time. The command is timed with its default OpenMP threads
// and held to one thread (as ours is). Prints per-file times and peak memory after the table.

#include "BenchSupport.h"

#include "analysis/VideoVision.h"
#include "platform/media/TextRaster.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace quorrel;

namespace {

// Shared by both benchmarks: main fills these before RunSpecifiedBenchmarks, so our recognizer
// reads the frame from memory while the command reads the same picture from g_png. Each run of the
// command also pays for starting a process and decoding the PNG.
std::filesystem::path g_dir;
std::filesystem::path g_png;
RgbaImage g_frame;

// A 1920 × 1080 frame: a dark gradient with three lines of light caption text.
RgbaImage frame() {
    RgbaImage image(1920, 1080);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Four bytes a pixel. Over the picture red climbs from 20 to 59 and green from 30 to
            // 69, so the background stays far darker than the captions' 250.
            std::uint8_t* p = image.row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(20 + x * 40 / 1920);
            p[1] = static_cast<std::uint8_t>(30 + y * 40 / 1080);
            p[2] = 60;
            p[3] = 255;
        }
    const char* lines[] = {"HOW TO BAKE SOURDOUGH AT HOME",
                           "Step 2: fold the dough every 30 minutes", "subscribe for more recipes"};
    int top = 620;
    for (const char* line : lines) {
        auto mask = TextRaster::render(line, "DejaVu Sans Bold", 64);
        // A line that cannot be rendered is left out and takes no height, so the next one moves up
        // into its place.
        if (!mask)
            continue;
        const int left = (1920 - mask->width) / 2;
        for (int y = 0; y < mask->height && top + y < 1080; ++y)
            for (int x = 0; x < mask->width && left + x < 1920; ++x) {
                const int ink = mask->coverage[static_cast<std::size_t>(y) * mask->width + x];
                std::uint8_t* p = image.row(top + y) + (left + x) * 4;
                // Blends by coverage, leaving alpha alone: ink 0 keeps the background, 255 gives
                // 250, and 128 over blue 60 gives (60 * 127 + 250 * 128) / 255 = 155.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>((p[c] * (255 - ink) + 250 * ink) / 255);
            }
        top += mask->height + 40;
    }
    return image;
}

void BM_ourRecognizeText(benchmark::State& state) {
    VideoAnalyzer::recognizeText(g_frame, 3); // the thread's engine is made once
    std::string text;
    for (auto _ : state) {
        text = VideoAnalyzer::recognizeText(g_frame, 3);
        benchmark::DoNotOptimize(text);
    }
    // Shows the recognized text beside the time, so a fast run that read nothing stands out.
    state.SetLabel(text);
}

void commandBenchmark(benchmark::State& state, bool oneThread) {
    const std::string out = (g_dir / "tess").string();
    std::vector<std::string> env;
    if (oneThread)
        env.push_back("OMP_THREAD_LIMIT=1");
    for (auto _ : state) {
        bench::Run run = bench::runCommand({"tesseract", g_png.string(), out}, env);
        if (run.status != 0)
            state.SkipWithError("tesseract failed");
        // The time runs from just before the spawn until the child is reaped; the registrations
        // need UseManualTime for it to count.
        state.SetIterationTime(run.seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    Vips::start();
    // Must come before the scratch folder and the benchmarks: a `--peak` child measures only
    // itself and leaves no files. It draws its own frame because g_frame is still empty here, so
    // its peak includes the drawing. libvips has already started, which puts that cost in the "-"
    // baseline too.
    if (bench::peakRun(argc, argv,
                       [](const std::string&) { VideoAnalyzer::recognizeText(frame(), 3); }))
        return 0;
    g_dir = bench::scratchDir();
    g_png = g_dir / "frame-1080p.png";
    g_frame = frame();
    if (!bench::save(g_frame, g_png, ""))
        return 1;
    std::printf("file: %s (1920 x 1080)\n", g_png.c_str());

    benchmark::RegisterBenchmark("our recognizeText", BM_ourRecognizeText)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(3.0);
    benchmark::RegisterBenchmark("tesseract command", commandBenchmark, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(3.0);
    benchmark::RegisterBenchmark("tesseract command, OMP_THREAD_LIMIT=1", commandBenchmark, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(3.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Any argument but "-" makes the child do the work; the word itself is ignored.
    const long ours = bench::selfPeakKiB("frame");
    const long baseline = bench::selfPeakKiB("-");
    const long command = bench::peakKiB({"tesseract", g_png.string(), (g_dir / "tess").string()});
    const long commandOne = bench::peakKiB({"tesseract", g_png.string(), (g_dir / "tess").string()},
                                           {"OMP_THREAD_LIMIT=1"});
    std::printf("peak memory: our recognizeText %ld KiB (process baseline %ld KiB), tesseract %ld "
                "KiB, tesseract with OMP_THREAD_LIMIT=1 %ld KiB\n",
                ours, baseline, command, commandOne);
    // Only after the last tesseract run, which still reads the PNG and writes its output here.
    std::filesystem::remove_all(g_dir);
    return 0;
}
