#include "platform/media/ImageDecoder.h"
#include "platform/system/MemoryBudget.h"

#include "support/CapturedLog.h"
#include "support/ImageHeaders.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace quorrel {
namespace {

using fixtures::Bytes;

using fixtures::CapturedLog;

// The full-size working set read from each form's headers, against sums worked out by hand from
// the formats: coefficients by component sampling (blocks rounded up to whole units of the
// sampling factor), whole pictures by their bands and sample size.
TEST(ImageDecoderMemory, FullSizeWorkingSetOfEachForm) {
    using fixtures::jpegHeader;
    using fixtures::pngFile;
    const struct {
        const char* name;
        Bytes bytes;
        std::int64_t expected;
    } cases[] = {
        {"progressive JPEG 4:4:4", jpegHeader(1000, 1000, 0xc2), 125 * 125 * 64 * 3 * 2},
        // Luma 126 × 126 blocks (125 rounded up to 2), each chroma plane 63 × 63.
        {"progressive JPEG 4:2:0", jpegHeader(1000, 1000, 0xc2, {0x22, 0x11, 0x11}),
         (126 * 126 + 2 * 63 * 63) * 64 * 2},
        {"progressive grey JPEG", jpegHeader(1000, 1000, 0xc2, {0x11}), 125 * 125 * 64 * 2},
        {"sequential JPEG", jpegHeader(1000, 1000, 0xc0), 0},
        {"sequential JPEG, a scan per component",
         jpegHeader(1000, 1000, 0xc0, {0x11, 0x11, 0x11}, 1), 125 * 125 * 64 * 3 * 2},
        {"interlaced 16-bit RGBA PNG", pngFile(1000, 1000, 16, 6, true), 1000 * 1000 * 8},
        {"interlaced 8-bit RGB PNG", pngFile(1000, 1000, 8, 2, true), 1000 * 1000 * 4},
        {"interlaced grey PNG", pngFile(1000, 1000, 8, 0, true), 1000 * 1000 * 2},
        {"PNG", pngFile(1000, 1000, 16, 6, false), 0},
        {"GIF", fixtures::gifHeader(1000), 1000 * 1000 * 4},
        {"lossless WebP", fixtures::webpHeader(1000), 1000 * 1000 * 4},
        {"lossy WebP", fixtures::webpLossyHeader(1000, 1000), 0},
        {"animated WebP", fixtures::webpAnimatedHeader(1000, 1000), 1000 * 1000 * 8},
        {"TIFF", fixtures::tiffHeader(1000, 1000), 0},
    };
    fixtures::TempDir dir;
    for (const auto& c : cases) {
        fixtures::writeHeader(dir / "picture", c.bytes);
        EXPECT_EQ(ImageDecoder::fullSizeBytes(dir / "picture", 1000, 1000), c.expected) << c.name;
    }
}

// A decode that holds the picture at full size waits for its share of the pictures' budget; one
// that streams does not. The whole budget is held while each picture is decoded.
TEST(ImageDecoderMemory, FullSizeDecodesWaitForTheBudget) {
    fixtures::TempDir dir;
    const RgbaImage photo = fixtures::makeImage(
        300, 200, [](int x, int y) { return 0xff0000ffu ^ (std::uint32_t(x * y) << 8); });
    const struct {
        const char* saveAs;
        const char* file;
        bool waits;
    } cases[] = {
        {"p.jpg[interlace]", "p.jpg", true},
        {"s.jpg", "s.jpg", false},
        {"p.png[interlace]", "p.png", true},
        {"s.png", "s.png", false},
        {"g.gif", "g.gif", true},
        {"l.webp[lossless]", "l.webp", true},
        {"w.webp", "w.webp", false},
    };
    MemoryBudget& budget = MemoryBudget::pictures();
    for (const auto& c : cases) {
        ASSERT_TRUE(fixtures::saveImage(photo, dir / c.saveAs)) << c.saveAs;
        std::optional<MemoryBudget::Share> everything(budget.take(budget.bytes()));
        std::atomic<bool> done = false;
        std::optional<RgbaImage> thumb;
        std::thread decode([&] {
            thumb = ImageDecoder::thumbnail(dir / c.file, 64);
            done = true;
        });
        // Either the decode finishes with the budget held or it is seen waiting for it (within
        // the budget's patience, after which it would go ahead without its share).
        bool waited = false;
        while (!done && !waited) {
            waited = budget.waiting() == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        everything.reset();
        decode.join();
        EXPECT_EQ(waited, c.waits) << c.file;
        ASSERT_TRUE(thumb) << c.file;
        EXPECT_EQ(thumb->width, 64) << c.file;
        EXPECT_EQ(budget.held(), 0) << c.file;
    }
}

// Small files that declare pictures at the pixel limit whose full-size decode would need more
// than the whole budget: each is refused before any of it is decoded.
TEST(ImageDecoderMemory, RefusesWorkingSetsOverTheBudget) {
    constexpr unsigned side = 12288;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"gif", fixtures::gifHeader(side)},
        {"jpg", fixtures::jpegHeader(side, side, 0xc2)},
        {"png", fixtures::pngFile(side, side, 16, 6, true)},
        {"webp", fixtures::webpHeader(side)},
    };
    fixtures::TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir / (std::string("limit.") + c.name);
        fixtures::writeHeader(file, c.bytes);
        EXPECT_LT(c.bytes.size(), 600u) << c.name;
        CapturedLog log;
        EXPECT_FALSE(ImageDecoder::thumbnail(file, 768)) << c.name;
        EXPECT_EQ(log.count("to decode is over the limit"), 1u) << c.name;
    }
}

// Kilobytes in this process's address space.
long addressSpaceKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmSize:"))
            return std::strtol(line.c_str() + 7, nullptr, 10);
    return 0;
}

// With too little memory left for a GIF's frame, the picture is refused; the GIF decoder's own
// allocation would end the process (GLib aborts when an allocation fails).
TEST(ImageDecoderMemoryDeathTest, GifRefusedWhenMemoryIsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than any limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "sanitizers reserve more address space than any limit allows";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::TempDir dir;
    const auto file = dir / "wide.gif";
    fixtures::writeHeader(file, fixtures::gifHeader(9000)); // a 324 MB frame
    const auto decodeWithLittleRoom = [&] {
        CapturedLog log;
        // A 2 × 2 picture first, so that libvips and its threads are started.
        const RgbaImage small = fixtures::solidImage(2, 2, 0xffffffff);
        if (!fixtures::saveImage(small, dir / "small.gif") ||
            !ImageDecoder::thumbnail(dir / "small.gif", 2))
            std::exit(2);
        const rlim_t limit = (static_cast<rlim_t>(addressSpaceKilobytes()) << 10) + (200u << 20);
        const rlimit room{limit, limit};
        if (::setrlimit(RLIMIT_AS, &room) != 0)
            std::exit(3);
        const bool decoded = ImageDecoder::thumbnail(file, 768).has_value();
        std::exit(decoded ? 4 : log.count("cannot be had now") == 1 ? 0 : 5);
    };
    EXPECT_EXIT(decodeWithLittleRoom(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorrel
