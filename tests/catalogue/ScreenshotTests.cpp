#include "catalogue/MediaScanner.h"

#include "ScanFixtures.h"
#include "support/Facility.h"

#include <ctime>
#include <gtest/gtest.h>

namespace quorrel {
namespace {

using MediaScanner::PixelSize;
using testing::TempDir;
using testing::writeBytes;

TEST(ScreenshotTest, NamesCommentsMakersAndScreenSizes) {
    struct Case {
        const char* name;
        std::optional<std::string> make;
        std::optional<std::string> comment;
        std::optional<PixelSize> size;
        bool expected;
    };
    const PixelSize phone{1170, 2532}, landscape{2532, 1170}, odd{1000, 1000};
    const Case cases[] = {
        {"Screenshot 2024-01-02.png", "Apple", std::nullopt, odd, true},
        {"screen shot 1.jpg", std::nullopt, std::nullopt, std::nullopt, true},
        {"Bildschirmfoto 2023.png", std::nullopt, std::nullopt, std::nullopt, true},
        {"Capture d\u2019\u00e9cran 2024.png", std::nullopt, std::nullopt, std::nullopt, true},
        {"Capture d\u2019e\u0301cran 2024.png", std::nullopt, std::nullopt, std::nullopt, true},
        {"\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8 1.png", "Sony", std::nullopt, odd,
         true},
        {"SK\u00c4RMAVBILD 1.png", std::nullopt, std::nullopt, std::nullopt, true},
        {"\xff Screenshot.png", std::nullopt, std::nullopt, std::nullopt, false},
        {"My screenshot.png", std::nullopt, std::nullopt, std::nullopt, false},
        {"My screenshot.png", std::nullopt, std::nullopt, phone, true},
        {"IMG_1.jpg", std::nullopt, std::nullopt, phone, false},
        {"IMG_1.PNG", std::nullopt, std::nullopt, phone, true},
        {"IMG_1.png", std::nullopt, std::nullopt, landscape, true},
        {"IMG_1.png", "Apple", std::nullopt, phone, false},
        {"IMG_1.png", std::nullopt, std::nullopt, odd, false},
        {"IMG_1.png", std::nullopt, std::nullopt, PixelSize{1170.0, -1e300}, false},
        {"DSC_1.jpg", "Nikon", "SCREENSHOT of a menu", PixelSize{6000, 4000}, true},
        {"IMG_2.png", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaScanner::isScreenshot(c.name, c.make, c.comment, c.size), c.expected)
            << c.name << " make=" << c.make.value_or("-") << " comment=" << c.comment.value_or("-");
}

TEST(ScreenshotTest, ScannedFilesUseTheirMetadata) {
    TempDir dir;
    using testing::Tags;
    writeBytes(dir / "phone.png", testing::png(1170, 2532));
    writeBytes(dir / "camera.png",
               testing::png(1170, 2532, Tags{{}, {{"Xmp.tiff.Make", "Canon"}}}));
    writeBytes(dir / "commented.png",
               testing::png(640, 480, Tags{{}, {{"Xmp.exif.UserComment", "Screenshot"}}}));
    writeBytes(dir / "phone.jpg", testing::jpeg(1170, 2532));
    writeBytes(dir / "empty-make.jpg",
               testing::jpeg(2532, 1170, Tags{{{"Exif.Image.Make", ""}}, {}}));
    writeBytes(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");

    auto scan = MediaScanner::scan({dir.path()}, 100, false);
    std::map<std::string, bool> flags;
    for (const auto& item : scan.items)
        flags[item.fileName()] = item.isScreenshot;
    std::map<std::string, bool> expected = {{"phone.png", true},       {"camera.png", false},
                                            {"commented.png", true},   {"phone.jpg", false},
                                            {"empty-make.jpg", false}, {"broken.png", false}};
    EXPECT_EQ(flags, expected);

    auto meta = MediaScanner::readImageMeta(dir / "empty-make.jpg");
    EXPECT_FALSE(meta.cameraMake);
    ASSERT_TRUE(meta.pixelSize);
    EXPECT_EQ(*meta.pixelSize, (PixelSize{2532, 1170}));
    EXPECT_EQ(MediaScanner::readImageMeta(dir / "camera.png").cameraMake, "Canon");
    auto nothing = MediaScanner::readImageMeta(dir / "broken.png");
    EXPECT_FALSE(nothing.pixelSize || nothing.cameraMake || nothing.userComment ||
                 nothing.dateTaken);
}

std::optional<Date> local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(ImageMeta, CaptureDatesAreLocalAndStrict) {
    TempDir dir;
    using testing::Tags;
    struct Case {
        const char* name;
        Tags tags;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"original.jpg",
         Tags{{{"Exif.Photo.DateTimeOriginal", "2023:07:14 18:30:05"},
               {"Exif.Image.DateTime", "2020:01:01 00:00:00"}},
              {}},
         local(2023, 7, 14, 18, 30, 5)},
        {"tiff-only.jpg", Tags{{{"Exif.Image.DateTime", "2021:02:03 04:05:06"}}, {}},
         local(2021, 2, 3, 4, 5, 6)},
        // An unreadable capture date is absent; the TIFF date is then not tried.
        {"zero.jpg",
         Tags{{{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"},
               {"Exif.Image.DateTime", "2021:02:03 04:05:06"}},
              {}},
         std::nullopt},
        {"feb30.jpg", Tags{{{"Exif.Photo.DateTimeOriginal", "2023:02:30 10:00:00"}}, {}},
         std::nullopt},
        {"none.jpg", Tags{{{"Exif.Image.Make", "Canon"}}, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        writeBytes(dir / c.name, testing::jpeg(64, 48, c.tags));
        EXPECT_EQ(MediaScanner::readImageMeta(dir / c.name).dateTaken, c.expected) << c.name;
    }

    // The scanned item takes the capture date even though the file was created later.
    auto scan = MediaScanner::scan({dir / "original.jpg"}, 100, false);
    ASSERT_EQ(scan.items.size(), 1u);
    EXPECT_EQ(scan.items[0].date, local(2023, 7, 14, 18, 30, 5));

    writeBytes(
        dir / "xmp.png",
        testing::png(10, 10, Tags{{}, {{"Xmp.exif.DateTimeOriginal", "2022-05-06T07:08:09Z"}}}));
    EXPECT_EQ(MediaScanner::readImageMeta(dir / "xmp.png").dateTaken,
              Dates::parseIso8601("2022-05-06T07:08:09Z"));
}

TEST(ImageMeta, HeifAndAvifExifThroughLibheif) {
    TempDir dir;
    testing::Tags tags{{{"Exif.Photo.DateTimeOriginal", "2023:07:14 18:30:05"},
                        {"Exif.Photo.UserComment", "Screenshot"},
                        {"Exif.Image.Make", "Apple"}},
                       {}};
    struct Case {
        const char* name;
        heif_compression_format format;
    };
    std::vector<Case> cases = {{"IMG_1.avif", heif_compression_AV1}};
#ifndef __SANITIZE_ADDRESS__
    // The x265 encoder that writes this fixture leaks one block, which the leak checker reports.
    cases.push_back({"IMG_2.HEIC", heif_compression_HEVC});
#endif
    int written = 0;
    for (const Case& c : cases) {
        if (!testing::writeHeif(dir / c.name, 64, 48, tags, c.format))
            continue;
        ++written;
        auto meta = MediaScanner::readImageMeta(dir / c.name);
        EXPECT_EQ(meta.dateTaken, local(2023, 7, 14, 18, 30, 5)) << c.name;
        EXPECT_EQ(meta.cameraMake, "Apple") << c.name;
        EXPECT_EQ(meta.userComment, "Screenshot") << c.name;
        ASSERT_TRUE(meta.pixelSize) << c.name;
        EXPECT_EQ(*meta.pixelSize, (PixelSize{64, 48})) << c.name;
    }
    if (written == 0)
        QUORREL_SKIP_WITHOUT_FACILITY() << "libheif has no encoder here";
}

} // namespace
} // namespace quorrel
