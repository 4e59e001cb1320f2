#include "catalogue/MediaScanner.h"

#include "ScanFixtures.h"
#include "platform/system/Digest.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace quorrel {
namespace {

using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<fs::path>& urls, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.lexically_relative(base).native());
    return out;
}

std::vector<std::string> names(const ScanResult& result, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& item : result.items)
        out.push_back(item.url.lexically_relative(base).native());
    return out;
}

TEST(MediaScannerKinds, ByLowerCasedExtension) {
    struct Case {
        const char* name;
        std::optional<MediaKind> media;
        std::optional<MediaKind> all;
    };
    const Case cases[] = {
        {"IMG_1.JPG", MediaKind::photo, MediaKind::photo},
        {"clip.MoV", MediaKind::video, MediaKind::video},
        {"song.flac", MediaKind::audio, MediaKind::audio},
        {"raw.CR3", MediaKind::photo, MediaKind::photo},
        {"notes.txt", std::nullopt, MediaKind::document},
        {"README", std::nullopt, MediaKind::document},
        {"movie.mp4.part", std::nullopt, std::nullopt},
        {"setup.CRDOWNLOAD", std::nullopt, std::nullopt},
        {".jpg", std::nullopt, MediaKind::document}, // a dot-file has no extension
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaScanner::kind(fs::path("/x") / c.name), c.media) << c.name;
        EXPECT_EQ(MediaScanner::kind(fs::path("/x") / c.name, true), c.all) << c.name;
        EXPECT_EQ(MediaScanner::kind(fs::path("/x") / c.name, false), c.media) << c.name;
    }
}

TEST(MediaScannerList, TakesMediaAndWithAllFilesDocumentsButNeverPartialOrHidden) {
    TempDir dir;
    for (const char* name : {"a.JPG", "b.mov", "c.txt", "d.part", ".hidden.jpg", ".cache/e.jpg"})
        writeBytes(dir / name, "x");
    auto media = MediaScanner::list({dir.path()}, 100, false);
    EXPECT_EQ(names(media.urls, dir.path()), (std::vector<std::string>{"a.JPG", "b.mov"}));
    auto all = MediaScanner::list({dir.path()}, 100, true);
    EXPECT_EQ(names(all.urls, dir.path()), (std::vector<std::string>{"a.JPG", "b.mov", "c.txt"}));
}

TEST(MediaScannerList, PackagesAreCollectedOrSkippedNeverWalked) {
    TempDir dir;
    for (const char* name : {"Library.photoslibrary/in.jpg", "Tool.app/Contents/icon.png",
                             "Deck.key/preview.jpg", "x.lrdata/cache.jpg",
                             "node_modules/pkg/logo.png", "Plug.BUNDLE/a.jpg", "plain/inner.jpg"})
        writeBytes(dir / name, "x");
    EXPECT_EQ(names(MediaScanner::list({dir.path()}, 100, false).urls, dir.path()),
              (std::vector<std::string>{"plain/inner.jpg"}));
    EXPECT_EQ(names(MediaScanner::list({dir.path()}, 100, true).urls, dir.path()),
              (std::vector<std::string>{"Deck.key", "plain/inner.jpg", "Plug.BUNDLE", "Tool.app"}));

    auto scan = MediaScanner::scan({dir.path()}, 100, true);
    ASSERT_EQ(scan.items.size(), 4u);
    const MediaItem& tool = scan.items[3];
    EXPECT_EQ(tool.kind, MediaKind::document);
    EXPECT_EQ(tool.size, 0);
    EXPECT_NE(tool.inode, 0u);
    EXPECT_EQ(tool.fingerprint, "bundle:" + (dir / "Tool.app").native());
    EXPECT_FALSE(tool.duplicateOf);
}

TEST(MediaScannerList, LimitKeepsFirstInWalkOrderThenSortsByPath) {
    TempDir dir;
    // Walk order is byte order: Img3, a, img10, img2, z. The first two are kept.
    for (const char* name : {"img10.jpg", "img2.jpg", "Img3.jpg", "a.jpg", "z.jpg"})
        writeBytes(dir / name, name);
    auto listing = MediaScanner::list({dir.path()}, 2, false);
    EXPECT_EQ(names(listing.urls, dir.path()), (std::vector<std::string>{"a.jpg", "Img3.jpg"}));
    EXPECT_EQ(listing.skippedOverLimit, 3);

    auto everything = MediaScanner::list({dir.path()}, 100, false);
    EXPECT_EQ(names(everything.urls, dir.path()),
              (std::vector<std::string>{"a.jpg", "img2.jpg", "Img3.jpg", "img10.jpg", "z.jpg"}));

    // A source that is a file is taken even when the limit is reached.
    auto withFile = MediaScanner::list({dir.path(), dir / "z.jpg"}, 2, false);
    EXPECT_EQ(withFile.urls.size(), 3u);
    EXPECT_EQ(withFile.skippedOverLimit, 3);
}

TEST(MediaScannerScan, RootAndRepeatedSourcesBecomeDuplicates) {
    TempDir dir;
    writeBytes(dir / "x/p.jpg", "one");
    writeBytes(dir / "x/q.mov", "two");
    writeBytes(dir / "y/r.mp3", "three");

    EXPECT_EQ(MediaScanner::scan({dir / "x"}, 100, false).root, dir / "x");
    EXPECT_EQ(MediaScanner::scan({dir / "x/", dir / "y"}, 100, false).root, dir.path());

    auto twice = MediaScanner::scan({dir / "x", dir / "x"}, 100, false);
    ASSERT_EQ(twice.items.size(), 4u);
    // Stable sort: the two listings of p.jpg come first, in source order.
    EXPECT_EQ(twice.items[0].url, dir / "x/p.jpg");
    EXPECT_EQ(twice.items[1].url, dir / "x/p.jpg");
    EXPECT_FALSE(twice.items[0].duplicateOf);
    EXPECT_EQ(twice.items[1].duplicateOf, 0);
    EXPECT_EQ(twice.items[3].duplicateOf, 2);
    for (std::size_t i = 0; i < twice.items.size(); ++i)
        EXPECT_EQ(twice.items[i].id, static_cast<std::int64_t>(i));

    EXPECT_TRUE(MediaScanner::scan({}, 100, true).items.empty());
}

TEST(MediaScannerScan, SizesDatesAndInodesFromTheFileSystem) {
    TempDir dir;
    writeBytes(dir / "older.mp4", std::string(5000, 'v'));
    writeBytes(dir / "doc.txt", "hello");
    // Modified long before it was created here (a copied file): the modification date wins.
    testing::setModified(dir / "older.mp4", 1000000000);
    auto scan = MediaScanner::scan({dir.path()}, 100, true);
    ASSERT_EQ(scan.items.size(), 2u);
    const MediaItem& doc = scan.items[0];
    const MediaItem& video = scan.items[1];
    EXPECT_EQ(video.kind, MediaKind::video);
    EXPECT_EQ(video.size, 5000);
    EXPECT_EQ(video.date, std::chrono::system_clock::from_time_t(1000000000));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "older.mp4").c_str(), &st), 0);
    EXPECT_EQ(video.inode, st.st_ino);
    EXPECT_EQ(doc.kind, MediaKind::document);
    EXPECT_FALSE(doc.isScreenshot);
    EXPECT_EQ(doc.fingerprint, Sha1::hexOf("5hello"));
    auto now = std::chrono::system_clock::now();
    EXPECT_LE(doc.date, now);
    EXPECT_GT(doc.date, now - std::chrono::minutes(5));
}

TEST(MediaScannerScan, SymbolicLinkSourceIsReadThroughItsTargetFolderLinksAreNotTaken) {
    TempDir dir;
    writeBytes(dir / "real/clip.mov", std::string(3000, 'c'));
    fs::create_directories(dir / "in");
    fs::create_symlink(dir / "real/clip.mov", dir / "in/link.mov");
    fs::create_symlink(dir / "real/clip.mov", dir / "source.mov");
    fs::create_symlink(dir / "real", dir / "folderlink");

    EXPECT_TRUE(MediaScanner::list({dir / "in"}, 100, true).urls.empty());

    auto scan = MediaScanner::scan({dir / "source.mov", dir / "real/clip.mov"}, 100, false);
    ASSERT_EQ(scan.items.size(), 2u);
    const MediaItem& original = scan.items[0];
    const MediaItem& viaLink = scan.items[1];
    EXPECT_EQ(viaLink.url, dir / "source.mov");
    EXPECT_EQ(viaLink.size, 3000);
    EXPECT_EQ(viaLink.inode, original.inode);
    EXPECT_EQ(viaLink.date, original.date);
    EXPECT_EQ(viaLink.fingerprint, original.fingerprint);
    EXPECT_TRUE(viaLink.duplicateOf.has_value() != original.duplicateOf.has_value());

    // A link to a folder given as a source is walked under the link's own path.
    auto walked = MediaScanner::scan({dir / "folderlink"}, 100, false);
    ASSERT_EQ(walked.items.size(), 1u);
    EXPECT_EQ(walked.items[0].url, dir / "folderlink/clip.mov");
}

TEST(MediaScannerScan, SpecialFilesAreNeverTakenAndNeverBlock) {
    TempDir dir;
    writeBytes(dir / "ok.jpg", "fine");
    ASSERT_EQ(::mkfifo((dir / "pipe.mov").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe2.txt").c_str(), 0644), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = (dir / "sock.mp3").native();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/zero", dir / "zero.bin");

    auto scan = MediaScanner::scan({dir.path(), dir / "pipe.mov", dir / "zero.bin", "/dev/null"},
                                   100, true);
    ::close(sock);
    EXPECT_EQ(names(scan, dir.path()), (std::vector<std::string>{"ok.jpg"}));
    EXPECT_FALSE(MediaScanner::makeItem(0, dir / "pipe.mov", true));
    EXPECT_FALSE(MediaScanner::fingerprint(dir / "pipe2.txt", 0));
    EXPECT_FALSE(MediaScanner::fingerprint(dir / "zero.bin", 0));
}

TEST(MediaScannerScan, BadInputLeavesGapsAndGoesOn) {
    TempDir dir;
    writeBytes(dir / "a.jpg", "a");
    writeBytes(dir / "caf\xe9.jpg", "not utf-8"); // a name that is not UTF-8
    writeBytes(dir / "empty.mp3", "");
    fs::create_symlink(dir / "nowhere.jpg", dir / "dangling.jpg");

    // Sources: a missing file (listed by its name, no item), a dangling link, a missing folder.
    auto scan = MediaScanner::scan(
        {dir / "missing.jpg", dir.path(), dir / "dangling.jpg", dir / "no-such-folder"}, 100,
        false);
    std::vector<std::int64_t> ids;
    for (const auto& item : scan.items)
        ids.push_back(item.id);
    EXPECT_EQ(names(scan, dir.path()),
              (std::vector<std::string>{"a.jpg", "caf\xe9.jpg", "empty.mp3"}));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 3}));
    EXPECT_EQ(scan.items[1].url.native(), (dir / "caf\xe9.jpg").native());
    EXPECT_EQ(scan.items[2].size, 0);
    EXPECT_EQ(scan.items[2].fingerprint, Sha1::hexOf("0"));
}

} // namespace
} // namespace quorrel
