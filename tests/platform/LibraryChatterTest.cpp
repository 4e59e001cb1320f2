#include "platform/media/ImageDecoder.h"
#include "platform/media/MediaTags.h"
#include "platform/vision/TextRecognizer.h"

#include "support/CapturedLog.h"
#include "support/ImageHeaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tesseract {
void tprintf(const char* format, ...); // how Tesseract itself reports
} // namespace tesseract

namespace quorrel {
namespace {

using fixtures::CapturedLog;

// Libraries that would print between the progress lines report to the diagnostics log instead.
TEST(LibraryChatter, GoesToTheLibraryLogNotStandardError) {
    fixtures::TempDir dir;
    // A strip byte count far past the end of the file: libtiff warns, through libvips and GLib.
    fixtures::writeHeader(dir / "bogus.tif", fixtures::tiffHeader(4, 1'000'000));
    // An MP4 that stops after its file-type box: FFmpeg complains that it has no movie box.
    fixtures::writeHeader(dir / "broken.mp4", std::string("\0\0\0\x18"
                                                          "ftypisom\0\0\x02\0isommp41",
                                                          24) +
                                                  std::string(2000, '\0'));
    // A camera RAW that ends early: libraw finds the end of the file while unpacking.
    fixtures::writeHeader(dir / "short.dng", fixtures::truncatedDng(64));
    RgbaImage blank(64, 64);
    std::fill(blank.pixels.begin(), blank.pixels.end(), 255);

    const struct {
        const char* library;
        std::function<void()> run;
        const char* prefix;
        const char* text;
    } cases[] = {
        {"libvips", [&] { (void)ImageDecoder::thumbnail(dir / "bogus.tif", 16); },
         "glib: VIPS warning: ", "StripByteCounts"},
        {"libraw", [&] { (void)ImageDecoder::thumbnail(dir / "short.dng", 16); },
         "libraw: ", "Unexpected end of file"},
        {"FFmpeg", [&] { (void)MediaTags::read(dir / "broken.mp4"); },
         "ffmpeg: ", "moov atom not found"},
        {"Tesseract",
         [&] {
             (void)TextRecognizer::recognizeLines(blank); // the engine starts
             tesseract::tprintf("a note from Tesseract\n");
             (void)TextRecognizer::recognizeLines(blank);
         },
         "tesseract: ", "a note from Tesseract"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        ::testing::internal::CaptureStderr();
        c.run();
        EXPECT_TRUE(log.waitFor(c.prefix, c.text)) << c.library;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.library;
    }
}

} // namespace
} // namespace quorrel
