#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaTags.h"
#include "platform/media/VideoReader.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace quorrel {
namespace {

// An MP4 file that stops after its file-type box: FFmpeg's demuxer fails with "moov atom not
// found". Each reader reports that failure in its own way and leaves stderr to us.
TEST(FfmpegReaders, FailToOpenABrokenFileWithoutLoggingToStderr) {
    fixtures::TempDir dir;
    const auto file = dir / "broken.mp4";
    {
        std::ofstream out(file, std::ios::binary);
        out.write("\0\0\0\x18"
                  "ftypisom\0\0\x02\0isommp41",
                  24);
        out << std::string(2000, '\0');
    }

    const struct {
        const char* reader;
        std::function<bool()> fails;
    } cases[] = {
        {"MediaTags",
         [&] {
             return !MediaTags::read(file);
         }},
        {"AudioDecoder",
         [&] {
             try {
                 AudioDecoder::monoSamples(file, 1, 16000);
             } catch (const AudioDecoder::ReadError&) {
                 return true;
             }
             return false;
         }},
        {"VideoReader",
         [&] {
             try {
                 VideoReader reader(file);
             } catch (const VideoReader::ReadError&) {
                 return true;
             }
             return false;
         }},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const bool failed = c.fails();
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(failed) << c.reader;
        EXPECT_EQ(logged, "") << c.reader;
    }
}

} // namespace
} // namespace quorrel
