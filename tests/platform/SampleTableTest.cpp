#include "platform/media/AudioDecoder.h"
#include "platform/media/IsoMedia.h"
#include "platform/media/MediaTags.h"
#include "platform/media/VideoReader.h"
#include "platform/system/MemoryBudget.h"
#include "support/IsoMediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

using fixtures::SampleTable;

struct Form {
    SampleTable table;
    const char* name;
};
constexpr Form forms[] = {{SampleTable::compact, "compact size table"},
                          {SampleTable::constantSize, "one size for every sample"},
                          {SampleTable::fragmentRun, "fragment run"}};

// A table describing more samples than the demuxer may index is refused by every reader before
// the demuxer builds the index; the same file with a short table opens, and while it is open
// its index is counted in the pictures' budget.
TEST(SampleTables, TooManySamplesAreRefusedBeforeIndexing) {
    fixtures::TempDir dir;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const auto small = dir / "small.mp4";
        fixtures::writeSampleTableMp4(small, 100'000, form.table);
        EXPECT_EQ(IsoMedia::indexEntries(small), 100'000u);
        {
            const std::int64_t before = MemoryBudget::pictures().held();
            VideoReader reader(small);
            EXPECT_TRUE(reader.hasVideo());
            EXPECT_GE(MemoryBudget::pictures().held() - before,
                      std::int64_t{100'000} * std::int64_t{IsoMedia::bytesPerIndexEntry});
        }
        EXPECT_EQ(MemoryBudget::pictures().held(), 0);

        const auto large = dir / "large.mp4";
        const auto count = static_cast<std::uint32_t>(IsoMedia::maxIndexEntries + 1);
        fixtures::writeSampleTableMp4(large, count, form.table);
        EXPECT_EQ(IsoMedia::indexEntries(large), count);
        EXPECT_THROW(VideoReader{large}, VideoReader::ReadError);
        EXPECT_THROW(AudioDecoder::monoSamples(large, 1.0, 16000), AudioDecoder::ReadError);
        EXPECT_FALSE(MediaTags::read(large));
    }
}

// Files that are not ISO media are not counted; a movie after boxes of other kinds is (the
// demuxer takes the file by the boxes it finds), and a compressed movie header, whose tables
// cannot be counted without inflating it, counts as unbounded.
TEST(SampleTables, CountsOnlyIsoMedia) {
    fixtures::TempDir dir;
    const auto wav = dir / "sound.wav";
    std::ofstream(wav, std::ios::binary) << "RIFF\x24\0\0\0WAVEfmt ";
    EXPECT_FALSE(IsoMedia::indexEntries(wav));
    EXPECT_FALSE(IsoMedia::indexEntries(dir / "missing.mp4"));

    using namespace fixtures::iso;
    const auto hidden = dir / "hidden.mp4";
    std::ofstream(hidden, std::ios::binary)
        << box("abcd", zeros(4)) + fixtures::sampleTableMp4(1000, SampleTable::compact);
    EXPECT_EQ(IsoMedia::indexEntries(hidden), 1000u);

    const auto compressed = dir / "compressed.mov";
    std::ofstream(compressed, std::ios::binary)
        << box("moov", box("cmov", box("dcom", "zlib") + box("cmvd", u32(100) + zeros(16))));
    EXPECT_EQ(IsoMedia::indexEntries(compressed), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(MediaTags::read(compressed));
}

} // namespace
} // namespace quorrel
