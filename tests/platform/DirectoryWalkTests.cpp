/*
 * Runs the directory walk, FileInfo and RegularFile against real files, links and FIFOs in a
 * temporary directory. The walk tests collect what the callback is given and compare it, order
 * included, with a fixed list; the callback's return value decides whether a directory is entered.
 * The last test opens files by path and reads them at offsets.
 */
#include "platform/files/DirectoryWalk.h"
#include "platform/files/FileInfo.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// `path` is initialised from `dir`, so `dir` has to stay declared before it.
struct Temp {
    fixtures::TempDir dir;
    const fs::path path = dir.path();

    void file(const std::string& name, const std::string& bytes = "x") const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
};

TEST(DirectoryWalk, ByteOrderDepthFirstWithoutHiddenEntries) {
    Temp t;
    for (const char* name : {"b/2.txt", "b/10.txt", "B.txt", "a/.git/x", ".hidden/y", "a/c/d.txt",
                             "skip/inner.txt", "\xff.bin"})
        t.file(name);
    fs::create_symlink("b", t.path / "link");
    ::mkfifo((t.path / "pipe").c_str(), 0644);

    std::vector<std::string> seen;
    bool opened = walkDirectory(t.path, [&](const WalkEntry& e) {
        // Indexed by the numeric value of the entry's type, so the letters have to follow the
        // order of its enumerators.
        const char* type[] = {"f", "d", "l", "o", "?"};
        seen.push_back(fs::path(e.path).lexically_relative(t.path).native() + ":" +
                       type[static_cast<int>(e.type)]);
        EXPECT_EQ(e.path.filename().native(), e.name);
        return e.name == "skip" ? WalkStep::skipDescendants : WalkStep::descend;
    });
    EXPECT_TRUE(opened);
    // Names compare as unsigned bytes: B (0x42) comes before a (0x61), 10.txt before 2.txt, and
    // 0xff last. The link is reported but not entered, though it points to a directory; inner.txt
    // is absent because of skipDescendants.
    EXPECT_EQ(seen, (std::vector<std::string>{"B.txt:f", "a:d", "a/c:d", "a/c/d.txt:f", "b:d",
                                              "b/10.txt:f", "b/2.txt:f", "link:l", "pipe:o",
                                              "skip:d", "\xff.bin:f"}));
}

TEST(DirectoryWalk, RootThroughALinkAndMissingRoots) {
    Temp t;
    t.file("real/a.txt");
    fs::create_symlink(t.path / "real", t.path / "alias");
    std::vector<fs::path> seen;
    EXPECT_TRUE(walkDirectory(t.path / "alias", [&](const WalkEntry& e) {
        seen.push_back(e.path);
        return WalkStep::descend;
    }));
    EXPECT_EQ(seen, (std::vector<fs::path>{t.path / "alias/a.txt"}));
    auto never = [](const WalkEntry&) {
        ADD_FAILURE();
        return WalkStep::descend;
    };
    EXPECT_FALSE(walkDirectory(t.path / "missing", never));
    EXPECT_FALSE(walkDirectory(t.path / "real/a.txt", never));
}

TEST(RegularFile, OpensOnlyRegularFilesAndReadsAtOffsets) {
    Temp t;
    t.file("data.bin", "0123456789");
    fs::create_symlink(t.path / "data.bin", t.path / "link.bin");
    ::mkfifo((t.path / "pipe").c_str(), 0644);

    auto file = RegularFile::open(t.path / "link.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->info().size, 10);
    EXPECT_EQ(file->info().inode, FileInfo::of(t.path / "data.bin", false)->inode);
    EXPECT_EQ(FileInfo::of(t.path / "link.bin", false)->type, FileInfo::Type::symlink);
    char buffer[8] = {};
    // The arguments are buffer, count and offset. Of 10 bytes, 8 asked for at offset 7 yield 3,
    // and offset 20 yields 0; a negative offset gives an empty result, which is distinct from 0.
    EXPECT_EQ(file->readAt(buffer, 4, 3), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(file->readAt(buffer, 8, 7), 3u);
    EXPECT_EQ(file->readAt(buffer, 8, 20), 0u);
    EXPECT_FALSE(file->readAt(buffer, 1, -1));
    auto again = std::ifstream(file->reopenPath());
    std::string text;
    again >> text;
    EXPECT_EQ(text, "0123456789");

    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
    // pipe has to be refused without that wait.
    for (fs::path refused : {t.path / "pipe", t.path, fs::path("/dev/null"), t.path / "missing"})
        EXPECT_FALSE(RegularFile::open(refused)) << refused;
    EXPECT_EQ(FileInfo::of(t.path / "pipe", true)->type, FileInfo::Type::other);
}

} // namespace
} // namespace quorrel
