#include "analysis/ImageTools.h"

#include "platform/media/ImageResampler.h"
#include "platform/media/Vips.h"
#include "support/Facility.h"
#include "support/MediaFixtures.h"
#include "support/PixelDifference.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cstdlib>

using namespace quorrel;
using fixtures::TempDir;

namespace {

const std::uint8_t* pixel(const RgbaImage& image, int x, int y) {
    return image.row(y) + x * 4;
}

// Colour channels within `tolerance` of the RGB value; alpha ignored.
::testing::AssertionResult near(const std::uint8_t* p, std::uint32_t rgb, int tolerance = 12) {
    const int want[3] = {static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
                         static_cast<int>(rgb & 0xff)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ImageToolsScaled, SizesFollowTheLargerSide) {
    struct Case {
        int width, height, maxSide, wantWidth, wantHeight;
    };
    for (Case c : {Case{4000, 3000, 256, 256, 192}, Case{200, 100, 256, 200, 100},
                   Case{10000, 10, 72, 72, 1}, Case{10, 10000, 72, 1, 72},
                   Case{1001, 667, 768, 768, 511}, Case{300, 300, 300, 300, 300}}) {
        RgbaImage image = fixtures::solidImage(c.width, c.height, 0xff0000ff);
        RgbaImage out = ImageTools::scaled(image, c.maxSide);
        EXPECT_EQ(out.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(out.height, c.wantHeight) << c.width << "x" << c.height;
        EXPECT_TRUE(near(pixel(out, out.width / 2, out.height / 2), 0xff0000));
        if (c.wantWidth == c.width && c.wantHeight == c.height) {
            EXPECT_EQ(out, image); // returned as it is
        }
    }
}

TEST(ImageToolsScaled, TransparentEdgesDoNotDarken) {
    // Left half opaque red, right half transparent black: the red stays red next to the edge.
    RgbaImage image = fixtures::makeImage(
        400, 100, [](int x, int) { return x < 200 ? 0xff0000ffu : 0x00000000u; });
    RgbaImage out = ImageTools::scaled(image, 100);
    ASSERT_EQ(out.width, 100);
    EXPECT_TRUE(near(pixel(out, 48, 12), 0xff0000, 4));
    EXPECT_EQ(pixel(out, 90, 12)[3], 0);
}

TEST(ImageToolsThumbnail, DecodesAtTheFittedUprightSize) {
    TempDir dir;
    // Top-left quarter red, rest blue; 600 × 400 stored, orientation 6 (turn 90° clockwise).
    RgbaImage stored = fixtures::makeImage(
        600, 400, [](int x, int y) { return (x < 300 && y < 200) ? 0xff0000ffu : 0x0000ffffu; });
    struct Case {
        std::string name;
        int orientation, maxSide, wantWidth, wantHeight;
    };
    for (const Case& c :
         {Case{"rotated.jpg", 6, 150, 100, 150}, Case{"plain.jpg", 1, 150, 150, 100},
          Case{"plain.webp", 0, 300, 300, 200}, Case{"plain.png", 0, 1000, 600, 400},
          Case{"odd.png", 0, 7, 7, 4}, Case{"plain.heic", 0, 150, 150, 100},
          Case{"plain.heic", 0, 1000, 600, 400}}) {
        ASSERT_TRUE(fixtures::saveImage(stored, dir / c.name, c.orientation)) << c.name;
        std::optional<RgbaImage> thumb = ImageTools::thumbnail(dir / c.name, c.maxSide);
        ASSERT_TRUE(thumb) << c.name;
        EXPECT_EQ(thumb->width, c.wantWidth) << c.name;
        EXPECT_EQ(thumb->height, c.wantHeight) << c.name;
        if (c.maxSide < 10)
            continue;
        // After a clockwise quarter turn the red quarter is at the top right.
        const bool rotated = c.orientation == 6;
        const int redX = rotated ? thumb->width * 3 / 4 : thumb->width / 4;
        const int blueX = rotated ? thumb->width / 4 : thumb->width * 3 / 4;
        EXPECT_TRUE(near(pixel(*thumb, redX, thumb->height / 4), 0xff0000, 40)) << c.name;
        EXPECT_TRUE(near(pixel(*thumb, blueX, thumb->height / 4), 0x0000ff, 40)) << c.name;
        EXPECT_EQ(pixel(*thumb, 0, 0)[3], 255);
    }
}

TEST(ImageToolsThumbnail, JpegAndPngAreLibvipsThumbnailInEveryOrientation) {
    // A camera JPEG is shrunk by the decoder (by 4 for 150 pixels, not for 500) and a PNG is
    // not; both are filtered by our own filter and turned upright: libvips' thumbnail of the
    // same file within a level or two, whichever way the file is stored. (Reducing a PNG by 8,
    // libvips averages boxes of 4 before its filter, where ours filters the whole way.)
#if defined(__SANITIZE_THREAD__)
    // Pixels only: under ThreadSanitizer every row read from the buffers libvips' workers
    // recycle is a report its suppressions then match, which took this test six minutes. The
    // same path runs there in DecodesAtTheFittedUprightSize.
    GTEST_SKIP() << "pixels only; too slow under ThreadSanitizer";
#endif
    TempDir dir;
    const RgbaImage stored = fixtures::makeImage(1200, 800, [](int x, int y) {
        const std::uint32_t r = 30 + 200 * x / 1200;
        const std::uint32_t g = (x > 700 && y < 300) ? 230 : 40 + 150 * y / 800;
        const std::uint32_t b = ((x / 40 + y / 40) % 2) ? 180 : 60;
        return r << 24 | g << 16 | b << 8 | 0xffu;
    });
    for (const char* suffix : {".jpg", ".png"})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::filesystem::path file = dir / ("o" + std::to_string(orientation) + suffix);
            ASSERT_TRUE(fixtures::saveImage(stored, file, orientation));
            for (int maxSide : {150, 500}) {
                const std::optional<RgbaImage> ours = ImageTools::thumbnail(file, maxSide);
                ASSERT_TRUE(ours);
                Vips::Image reference;
                ASSERT_EQ(vips_thumbnail(file.c_str(), reference.out(), ours->width, "height",
                                         ours->height, "size", VIPS_SIZE_FORCE, nullptr),
                          0);
                const std::optional<RgbaImage> theirs = Vips::toRgba(reference.get());
                ASSERT_TRUE(theirs);
                const std::string what =
                    file.filename().string() + " at " + std::to_string(maxSide);
                ASSERT_EQ(theirs->width, ours->width) << what;
                ASSERT_EQ(theirs->height, ours->height) << what;
                const fixtures::PixelDifference apart = fixtures::difference(*ours, *theirs);
                const bool boxed = std::string(suffix) == ".png" && maxSide == 150;
                EXPECT_LE(apart.largest, boxed ? 4 : 2) << what;
                EXPECT_LT(apart.mean, boxed ? 0.5 : 0.2) << what;
            }
        }
}

TEST(ImageToolsThumbnail, HeifGoesThroughTheFullPicture) {
    TempDir dir;
    RgbaImage stored = fixtures::makeImage(
        640, 480, [](int x, int) { return x < 320 ? 0x00ff00ffu : 0xff00ffffu; });
    if (!fixtures::saveImage(stored, dir / "photo.avif"))
        QUORREL_SKIP_WITHOUT_FACILITY() << "libvips cannot write AVIF here";
    std::optional<RgbaImage> thumb = ImageTools::thumbnail(dir / "photo.avif", 320);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 320);
    EXPECT_EQ(thumb->height, 240);
    EXPECT_TRUE(near(pixel(*thumb, 60, 120), 0x00ff00, 40));
    EXPECT_TRUE(near(pixel(*thumb, 260, 120), 0xff00ff, 40));
    // Shrunk by more than four (a box shrink before the filter): the picture the filter alone
    // makes from the whole decoded plane, but for a few levels at the hard edge (as libvips' own
    // shrink gives).
    const std::optional<RgbaImage> whole = ImageTools::thumbnail(dir / "photo.avif", 640);
    const std::optional<RgbaImage> small = ImageTools::thumbnail(dir / "photo.avif", 100);
    ASSERT_TRUE(whole && small);
    const std::optional<RgbaImage> filtered = ImageResampler::resizedPremultiplied(*whole, 100, 75);
    ASSERT_TRUE(filtered);
    ASSERT_EQ(small->width, 100);
    ASSERT_EQ(small->height, 75);
    const fixtures::PixelDifference apart = fixtures::difference(*small, *filtered);
    EXPECT_LE(apart.largest, 8);
    EXPECT_LT(apart.mean, 0.6);
}

TEST(ImageToolsThumbnail, AbsentForWhatIsNotAPicture) {
    TempDir dir;
    fixtures::writeBytes(dir / "noise.jpg", std::string("\xff\xd8\xff\xe0 not really", 16));
    fixtures::writeBytes(dir / "text.png", "hello");
    fixtures::writeBytes(dir / "empty.heic", "");
    fixtures::writeBytes(dir / "fake.cr2", "II*\0 not a raw file");
    for (const char* name : {"noise.jpg", "text.png", "empty.heic", "fake.cr2", "missing.jpg"})
        EXPECT_FALSE(ImageTools::thumbnail(dir / name, 256)) << name;
    ASSERT_TRUE(fixtures::saveImage(fixtures::solidImage(20, 20, 0xffffffff), dir / "ok.png"));
    EXPECT_FALSE(ImageTools::thumbnail(dir / "ok.png", 0));
}

TEST(ImageToolsJpeg, EncodesWhatDecodesBack) {
    TempDir dir;
    RgbaImage image = fixtures::makeImage(64, 32, [](int x, int) {
        return x < 32 ? 0x2080c0ffu : 0xc0802000u; // right half fully transparent
    });
    std::optional<std::vector<std::uint8_t>> low = ImageTools::jpegData(image, 0.1);
    std::optional<std::vector<std::uint8_t>> high = ImageTools::jpegData(image, 0.85);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    ASSERT_GE(high->size(), 2u);
    EXPECT_EQ((*high)[0], 0xff);
    EXPECT_EQ((*high)[1], 0xd8);
    fixtures::writeBytes(dir / "out.jpg", std::string(high->begin(), high->end()));
    std::optional<RgbaImage> back = ImageTools::thumbnail(dir / "out.jpg", 64);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 64);
    EXPECT_EQ(back->height, 32);
    EXPECT_TRUE(near(pixel(*back, 10, 16), 0x2080c0));
    EXPECT_TRUE(near(pixel(*back, 54, 16), 0x000000)); // transparent turns black
    EXPECT_FALSE(ImageTools::jpegData(RgbaImage(), 0.85));
}

TEST(ImageToolsTriptych, StripOfFramesWithWhiteGaps) {
    std::vector<RgbaImage> frames = {fixtures::solidImage(1920, 1080, 0xff0000ff),
                                     fixtures::solidImage(1080, 1920, 0x00ff00ff),
                                     fixtures::solidImage(1920, 1080, 0x0000ffff)};
    std::optional<RgbaImage> strip = ImageTools::triptych(frames, 448);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width, 1860);
    EXPECT_EQ(strip->height, 448);
    // Widths 796, 252, 796 with 8-pixel gaps at 796..803 and 1056..1063.
    struct Probe {
        int x;
        std::uint32_t rgb;
    };
    for (Probe p :
         {Probe{0, 0xff0000}, Probe{795, 0xff0000}, Probe{796, 0xffffff}, Probe{803, 0xffffff},
          Probe{804, 0x00ff00}, Probe{1055, 0x00ff00}, Probe{1056, 0xffffff}, Probe{1063, 0xffffff},
          Probe{1064, 0x0000ff}, Probe{1859, 0x0000ff}})
        EXPECT_TRUE(near(pixel(*strip, p.x, 224), p.rgb, 3)) << "x=" << p.x;
    EXPECT_EQ(pixel(*strip, 800, 10)[3], 255);

    std::optional<RgbaImage> single = ImageTools::triptych({frames[0]}, 448);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->width, 796);
    EXPECT_FALSE(ImageTools::triptych({}, 448));
}

TEST(ImageToolsSheet, GridSizesAndBadges) {
    struct Case {
        int count, wantWidth, wantHeight;
    };
    for (Case c : {Case{1, 606, 300}, Case{4, 606, 606}, Case{5, 912, 606}, Case{7, 912, 912}}) {
        std::vector<RgbaImage> images(static_cast<std::size_t>(c.count),
                                      fixtures::solidImage(400, 200, 0xff0000ff));
        std::optional<RgbaImage> sheet = ImageTools::numberedSheet(images, 300);
        ASSERT_TRUE(sheet) << c.count;
        EXPECT_EQ(sheet->width, c.wantWidth) << c.count;
        EXPECT_EQ(sheet->height, c.wantHeight) << c.count;
    }
    std::vector<RgbaImage> images(4, fixtures::solidImage(400, 200, 0xff0000ff));
    std::optional<RgbaImage> sheet = ImageTools::numberedSheet(images, 300);
    ASSERT_TRUE(sheet);
    // Cell 1 of the top row starts at x = 306; a 400 × 200 picture fills 300 × 150, centred.
    EXPECT_TRUE(near(pixel(*sheet, 306 + 150, 150), 0xff0000, 3));
    EXPECT_TRUE(near(pixel(*sheet, 306 + 150, 20), 0xffffff, 3)); // above the picture
    EXPECT_TRUE(near(pixel(*sheet, 303, 150), 0xffffff, 3));      // the gap
    // The badge of the first picture: a dark circle at (6, 6) to (50, 50) with a white "1".
    EXPECT_TRUE(near(pixel(*sheet, 12, 28), 0x262626, 16));
    int whiteInBadge = 0;
    for (int y = 6; y < 50; ++y)
        for (int x = 16; x < 40; ++x)
            whiteInBadge += pixel(*sheet, x, y)[0] > 200;
    EXPECT_GT(whiteInBadge, 20);
    EXPECT_FALSE(ImageTools::numberedSheet({}, 300));
}
