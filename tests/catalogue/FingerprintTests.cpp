#include "catalogue/MediaScanner.h"

#include "ScanFixtures.h"
#include "platform/system/Digest.h"
#include "platform/system/Processors.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

using testing::TempDir;
using testing::writeBytes;
constexpr std::size_t MiB = 1048576;

// The digest written out by hand: size text, then the given byte ranges of `content`.
std::string expected(const std::string& content,
                     std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
    Sha1 d;
    d.update(std::to_string(content.size()));
    for (auto [begin, end] : ranges)
        d.update(std::string_view(content).substr(begin, end - begin));
    return d.finishHex();
}

TEST(Fingerprint, HeadAndTailMebibytes) {
    TempDir dir;
    struct Case {
        std::size_t size;
        std::initializer_list<std::pair<std::size_t, std::size_t>> ranges;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {MiB, {{0, MiB}}},
        {MiB + 1, {{0, MiB}, {MiB, MiB + 1}}},
        {2 * MiB, {{0, MiB}, {MiB, 2 * MiB}}},
        {2 * MiB + 1, {{0, MiB}, {MiB + 1, 2 * MiB + 1}}},
        {3000000, {{0, MiB}, {3000000 - MiB, 3000000}}},
    };
    for (const Case& c : cases) {
        std::string content = testing::patterned(c.size, 3);
        auto path = dir / ("f" + std::to_string(c.size));
        writeBytes(path, content);
        auto got = MediaScanner::fingerprint(path, static_cast<std::int64_t>(c.size));
        ASSERT_TRUE(got) << c.size;
        EXPECT_EQ(*got, expected(content, c.ranges)) << c.size;
        EXPECT_EQ(got->size(), 40u);
    }
    EXPECT_FALSE(MediaScanner::fingerprint(dir / "missing", 0));
    EXPECT_FALSE(MediaScanner::fingerprint(dir.path(), 0));
}

TEST(Fingerprint, MiddleIsIgnoredSizeIsNot) {
    TempDir dir;
    std::string a = testing::patterned(3000000), b = a, c = a + "x";
    for (std::size_t i = MiB; i < a.size() - MiB; ++i) // between the two mebibytes read
        b[i] = static_cast<char>(b[i] ^ 0x5a);
    writeBytes(dir / "a.mov", a);
    writeBytes(dir / "b.mov", b);
    writeBytes(dir / "c.mov", c);
    auto scan = MediaScanner::scan({dir.path()}, 100, false);
    ASSERT_EQ(scan.items.size(), 3u);
    EXPECT_EQ(scan.items[0].fingerprint, scan.items[1].fingerprint);
    // The same fingerprint makes them candidates only: their middles differ.
    EXPECT_FALSE(scan.items[1].duplicateOf);
    EXPECT_NE(scan.items[2].fingerprint, scan.items[0].fingerprint);
    EXPECT_FALSE(scan.items[2].duplicateOf);
}

TEST(Fingerprint, CandidatesAreConfirmedByTheirWholeContent) {
    TempDir dir;
    // a, b and d are one file; c differs from them in a single byte of its middle, e in its last
    // byte before the tail the fingerprint read.
    std::string a = testing::patterned(5 * MiB + 17), c = a, e = a;
    c[2 * MiB + 5] = static_cast<char>(c[2 * MiB + 5] ^ 1);
    e[a.size() - MiB - 1] = static_cast<char>(e[a.size() - MiB - 1] ^ 1);
    writeBytes(dir / "a.mov", a);
    writeBytes(dir / "b.mov", a);
    writeBytes(dir / "c.mov", c);
    writeBytes(dir / "d.mov", a);
    writeBytes(dir / "e.mov", e);
    writeBytes(dir / "f.mov", c);
    auto scan = MediaScanner::scan({dir.path()}, 100, false);
    ASSERT_EQ(scan.items.size(), 6u);
    std::vector<std::optional<std::int64_t>> got;
    for (const auto& item : scan.items) {
        EXPECT_EQ(item.fingerprint, scan.items[0].fingerprint);
        got.push_back(item.duplicateOf);
    }
    const std::vector<std::optional<std::int64_t>> expected = {std::nullopt, 0, std::nullopt, 0,
                                                               std::nullopt, 2};
    EXPECT_EQ(got, expected);

    // A candidate that can no longer be read, or has changed size, is no duplicate.
    std::vector<MediaItem> items = scan.items;
    for (auto& item : items)
        item.duplicateOf.reset();
    std::filesystem::remove(dir / "b.mov");
    writeBytes(dir / "d.mov", a + "x");
    MediaScanner::markDuplicates(items, 3);
    EXPECT_FALSE(items[1].duplicateOf);
    EXPECT_FALSE(items[3].duplicateOf);
    EXPECT_EQ(items[5].duplicateOf, 2);
}

TEST(Fingerprint, ScanThreadsFollowTheProcessorsTheProcessMayUse) {
    struct Case {
        long allowed;
        std::optional<double> quota;
        std::size_t files, expected;
    };
    const Case cases[] = {
        {7, std::nullopt, 1000, 7}, {15, 2.5, 1000, 3},      {15, 0.2, 1000, 1},
        {7, std::nullopt, 3, 3},    {7, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        Processors processors;
        processors.allowed = c.allowed;
        processors.quota = c.quota;
        EXPECT_EQ(MediaScanner::scanThreads(processors, c.files), c.expected) << c.allowed;
    }
}

TEST(Fingerprint, GrowingFileKeepsTheDigestOfTheSizeThatWasRead) {
    TempDir dir;
    auto path = dir / "recording.mov";
    for (std::size_t size : {std::size_t(1500000), std::size_t(3 * MiB)}) {
        std::string content = testing::patterned(size, 1);
        writeBytes(path, content);
        auto before = MediaScanner::fingerprint(path, static_cast<std::int64_t>(size));
        // The file grows after its size was read; only the mebibyte after the seek counts.
        writeBytes(path, content + testing::patterned(5 * MiB, 9));
        EXPECT_EQ(MediaScanner::fingerprint(path, static_cast<std::int64_t>(size)), before) << size;
    }
}

TEST(Fingerprint, HugeSparseFileIsReadByItsEnds) {
    TempDir dir;
    auto path = dir / "huge.mkv";
    std::int64_t size = 6LL << 30; // 6 GiB of holes
    testing::writeSparse(path, size);
    Sha1 d;
    d.update(std::to_string(size));
    std::string zeros(2 * MiB, '\0');
    d.update(zeros);
    EXPECT_EQ(MediaScanner::fingerprint(path, size), d.finishHex());
}

MediaItem item(std::int64_t id, const std::string& name, std::int64_t seconds,
               const std::string& fingerprint = std::string(40, 'f')) {
    MediaItem m;
    m.id = id;
    m.url = "/shoot/" + name;
    m.date = std::chrono::system_clock::from_time_t(seconds);
    m.fingerprint = fingerprint;
    return m;
}

TEST(MarkDuplicates, OriginalIsEarliestThenWithoutCopySuffixThenLowestId) {
    struct Case {
        std::vector<MediaItem> items;
        std::vector<std::optional<std::int64_t>> expected;
    };
    const Case cases[] = {
        {{item(0, "Photo (1).jpg", 100), item(1, "Photo.jpg", 100)}, {1, std::nullopt}},
        {{item(0, "IMG copy 2.heic", 100), item(1, "IMG.heic", 100)}, {1, std::nullopt}},
        {{item(0, "IMG.heic", 100), item(1, "IMG Copy.heic", 100)}, {std::nullopt, 0}},
        {{item(3, "a (2).jpg", 50), item(7, "a.jpg", 100)}, {std::nullopt, 3}},
        {{item(2, "x.jpg", 100), item(5, "y.jpg", 100), item(9, "z.jpg", 100)},
         {std::nullopt, 2, 2}},
        {{item(0, "a.jpg", 100, std::string(40, '1')), item(1, "b.jpg", 100, std::string(40, '2'))},
         {std::nullopt, std::nullopt}},
        {{item(0, "Tool.app", 100, "bundle:/shoot/Tool.app"),
          item(1, "Deck.key", 100, "bundle:/shoot/Deck.key"),
          item(2, "Tool.app", 100, "bundle:/shoot/Tool.app")},
         {std::nullopt, std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        std::vector<MediaItem> items = c.items;
        MediaScanner::markDuplicates(items);
        std::vector<std::optional<std::int64_t>> got;
        for (const auto& m : items)
            got.push_back(m.duplicateOf);
        EXPECT_EQ(got, c.expected) << items.front().url;
    }
}

TEST(MarkDuplicates, CopySuffixes) {
    struct Case {
        const char* name;
        bool copy;
    };
    const Case cases[] = {
        {"Photo (1).jpg", true},
        {"Photo (12)", true},
        {"IMG copy.heic", true},
        {"IMG COPY 3.heic", true},
        {"doc - copie 2.pdf", true},
        {"Bild Kopie.png", true},
        {"Photo(1).jpg", false},
        {"copy.jpg", false},
        {"Photo (1) x.jpg", false},
        {"a.b (2).c", true},
        {" (2)", true},
        {"(2).jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaScanner::hasCopySuffix(std::string("/x/") + c.name), c.copy) << c.name;
}

} // namespace
} // namespace quorrel
