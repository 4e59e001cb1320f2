#include "platform/media/ImageData.h"
#include "platform/media/ImageDecoder.h"

#include "support/CapturedLog.h"
#include "support/ImageHeaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace quorrel {
namespace {

using fixtures::Bytes;
using fixtures::gifHeader;
using fixtures::pngHeader;
using fixtures::tiffHeader;
using fixtures::webpHeader;

// The lines that say a picture was refused (libraries may have said more).
struct CapturedLog : fixtures::CapturedLog {
    std::size_t refusals() const { return count("over the limit"); }
};

// Pictures that declare far more pixels than they hold: each is refused from its header, with
// one line in the library log, before libvips would allocate the whole frame.
TEST(ImageDecoderLimit, RefusesPicturesThatDeclareTooManyPixels) {
    fixtures::TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bomb.gif", gifHeader(30000)},
        {"bomb.png", pngHeader(30000)},
        {"bomb.tif", tiffHeader(30000, 30000u * 30000u)},
        {"bomb.webp", webpHeader(16383)},
    };
    for (const auto& c : cases) {
        fixtures::writeHeader(dir / c.name, c.bytes);
        CapturedLog log;
        EXPECT_FALSE(ImageDecoder::thumbnail(dir / c.name, 768)) << c.name;
        EXPECT_EQ(log.refusals(), 1u) << c.name;
    }
    EXPECT_EQ(gifHeader(30000).size(), 29u);

    // The same bytes held in memory.
    CapturedLog log;
    const Bytes png = pngHeader(30000);
    EXPECT_FALSE(
        ImageData::decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}));
    EXPECT_EQ(log.refusals(), 1u);
}

TEST(ImageDecoderLimit, AdmitsUpToTheLimitAndNothingEmpty) {
    constexpr std::int64_t side = 12288;
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t width, height;
        bool admitted;
        std::size_t lines;
    } cases[] = {
        {side, side, true, 0},  {side + 1, side, false, 1}, {ImageDecoder::maxPixels, 1, true, 0},
        {huge, huge, false, 1}, {huge, 2, false, 1},        {0, 5, false, 0},
        {5, -1, false, 0},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        EXPECT_EQ(ImageDecoder::admits(c.width, c.height), c.admitted)
            << c.width << "x" << c.height;
        EXPECT_EQ(log.refusals(), c.lines) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace quorrel
