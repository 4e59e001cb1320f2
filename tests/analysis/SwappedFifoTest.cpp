#include "analysis/AudioSamples.h"
#include "analysis/DocumentReader.h"
#include "analysis/ImageTools.h"
#include "analysis/VideoAnalyzer.h"
#include "platform/media/AudioDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace quorrel {
namespace {

// A file replaced by a FIFO after the scan: no writer ever opens it, so a reader that opened
// it blocking would wait forever. Every analysis read gives its weaker result instead.
TEST(SwappedFifo, EveryAnalysisReadGivesItsWeakerResultWithoutBlocking) {
    fixtures::TempDir dir;
    const auto fifo = [&](const std::string& name) {
        const auto path = dir / name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
        return path;
    };
    const struct {
        const char* name;
        std::function<bool(const std::filesystem::path&)> weaker;
    } cases[] = {
        {"photo.jpg",
         [](const auto& file) {
             return !ImageTools::thumbnail(file, 768);
         }},
        {"song.m4a",
         [](const auto& file) {
             try {
                 VideoAnalyzer::audioSamples(file, VideoAnalyzer::speechWindow);
             } catch (const AudioDecoder::ReadError&) {
                 return true;
             }
             return false;
         }},
        {"clip.mp4",
         [](const auto& file) {
             try {
                 VideoAnalyzer::analyze(file, 512);
             } catch (const AudioDecoder::ReadError&) {
                 return true;
             }
             return false;
         }},
        {"report.pdf",
         [](const auto& file) {
             return !DocumentReader::title(file);
         }},
        {"notes.docx",
         [](const auto& file) {
             return !DocumentReader::firstText(file);
         }},
        {"notes.txt",
         [](const auto& file) {
             return !DocumentReader::firstText(file);
         }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.weaker(fifo(c.name))) << c.name;
}

} // namespace
} // namespace quorrel
