// Each photo decode of a sort against libvips' own vips_thumbnail in the same process, for the
// same file: the 768-pixel picture every model works on (ImageTools::thumbnail), and the
// 256-pixel event thumbnail made from it (ImageTools::scaled). Target: at most 1.2× vips's time.
// Times are the process's CPU time (every thread), the best of the rounds: on a machine busy
// with other work the wall time says more about the machine than about the decode.
//
//   bench_decode FILE... [--rounds N]
//
// Pass a camera JPEG, a HEIC photo and a PNG screenshot (bench/sort.sh's corpus has all three).

#include "analysis/ImageTools.h"
#include "platform/media/Vips.h"
#include "support/PixelDifference.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quorrel;

namespace {

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The least CPU time of `rounds` runs, in milliseconds.
double bestMs(int rounds, const std::function<bool()>& work) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const double start = cpuMs();
        if (!work())
            return -1;
        best = std::min(best, cpuMs() - start);
    }
    return best;
}

std::optional<RgbaImage> vipsThumbnail(const std::string& file, int side) {
    Vips::Image out;
    if (vips_thumbnail(file.c_str(), out.out(), side, "height", side, nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    return Vips::toRgba(out.get());
}

std::optional<RgbaImage> vipsThumbnailOf(const RgbaImage& image, int side) {
    Vips::Image source = Vips::wrap(image);
    Vips::Image out;
    if (!source ||
        vips_thumbnail_image(source.get(), out.out(), side, "height", side, nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    return Vips::toRgba(out.get());
}

// How far our picture is from vips_thumbnail's, when they have the same size.
std::string difference(const RgbaImage& ours, const RgbaImage& theirs) {
    if (ours.width != theirs.width || ours.height != theirs.height)
        return "sizes differ";
    const fixtures::PixelDifference d = fixtures::difference(ours, theirs);
    char text[64];
    std::snprintf(text, sizeof text, "largest %d, mean %.2f", d.largest, d.mean);
    return text;
}

void row(const std::string& what, double ours, double theirs) {
    std::printf("  %-34s ours %8.1f ms · vips_thumbnail %8.1f ms · %.2f×%s\n", what.c_str(), ours,
                theirs, ours / theirs, ours / theirs <= 1.2 ? "" : "  (over 1.2×)");
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty() || !Vips::start()) {
        std::fprintf(stderr, "usage: bench_decode FILE... [--rounds N]\n");
        return 2;
    }
    for (const std::string& file : files) {
        std::printf("%s\n", file.c_str());
        const double ours =
            bestMs(rounds, [&] { return ImageTools::thumbnail(file, 768).has_value(); });
        const double theirs = bestMs(rounds, [&] { return vipsThumbnail(file, 768).has_value(); });
        row("decode at 768", ours, theirs);
        const auto picture = ImageTools::thumbnail(file, 768);
        if (!picture)
            continue;
        if (const auto reference = vipsThumbnail(file, 768))
            std::printf("  %-34s %s\n", "difference from vips_thumbnail",
                        difference(*picture, *reference).c_str());
        const double scaled =
            bestMs(rounds * 4, [&] { return !ImageTools::scaled(*picture, 256).empty(); });
        const double thumb =
            bestMs(rounds * 4, [&] { return vipsThumbnailOf(*picture, 256).has_value(); });
        row("event thumbnail 256 from it", scaled, thumb);
    }
    return 0;
}
