#include "platform/LibraryLog.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/MediaTags.h"
#include "platform/vision/TextRecognizer.h"

#include "support/ImageHeaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
void tprintf(const char* format, ...); // how Tesseract itself reports
} // namespace tesseract

namespace quorrel {
namespace {

// What reached the library log; lines may come from another thread (Tesseract's reader).
struct CapturedLog {
    static inline std::mutex lock;
    static inline std::condition_variable arrived;
    static inline std::vector<std::string> lines;

    static void sink(std::string_view message) {
        {
            std::lock_guard guard(lock);
            lines.emplace_back(message);
        }
        arrived.notify_all();
    }
    CapturedLog() {
        std::lock_guard guard(lock);
        lines.clear();
        LibraryLog::setSink(&sink);
    }
    ~CapturedLog() { LibraryLog::setSink(nullptr); }

    // Waits until a line holds both texts; false if none came (the wait only bounds a failure).
    bool waitFor(const std::string& prefix, const std::string& text) {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(30), [&] {
            for (const std::string& line : lines)
                if (line.starts_with(prefix) && line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }
};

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
