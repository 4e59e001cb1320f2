#include "platform/files/FileSystem.h"
#include "organizer/FaultyFileOps.h"
#include "organizer/LoopVolume.h"
#include "organizer/TreeHelpers.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace quorrel {
namespace {

using testing::FaultyFileOps;
using testing::Step;
using testing::TempDir;

TEST(FileSystemTest, HardLinkFollowsASymbolicSourceToItsTarget) {
    TempDir dir;
    testing::writeText(dir / "a.txt", "alpha");
    std::filesystem::create_symlink(dir / "a.txt", dir / "link");
    ASSERT_EQ(FileOps::real().hardLink(dir / "link", dir / "b.txt"), 0);
    EXPECT_EQ(testing::lstatOf(dir / "b.txt").st_ino, testing::lstatOf(dir / "a.txt").st_ino);
    EXPECT_TRUE(S_ISREG(testing::lstatOf(dir / "b.txt").st_mode));
}

TEST(FileSystemTest, NothingReplacesAnExistingFile) {
    TempDir dir;
    testing::writeText(dir / "a", "a");
    testing::writeText(dir / "b", "b");
    FileOps& fs = FileOps::real();
    int fd = -1;
    EXPECT_EQ(fs.move(dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(fs.hardLink(dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(fs.createExclusive(dir / "b", 0644, fd), EEXIST);
    EXPECT_EQ(FileSystem::copyItem(fs, dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(FileSystem::cloneItem(fs, dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(testing::readText(dir / "a"), "a");
    EXPECT_EQ(testing::readText(dir / "b"), "b");
}

TEST(FileSystemTest, CopyOntoAnotherDeviceKeepsBytesModeAndTime) {
    TempDir source;
    TempDir target(testing::otherDeviceBase());
    ASSERT_NE(testing::lstatOf(source.path()).st_dev, testing::lstatOf(target.path()).st_dev);
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    testing::writeText(source / "big.bin", big);
    ::chmod((source / "big.bin").c_str(), 0640);
    const timespec times[2] = {{1000000, 5}, {1500000000, 123456789}};
    ::utimensat(AT_FDCWD, (source / "big.bin").c_str(), times, 0);

    ASSERT_EQ(FileOps::real().hardLink(source / "big.bin", target / "link"), EXDEV);
    ASSERT_EQ(FileSystem::copyItem(FileOps::real(), source / "big.bin", target / "big.bin"), 0);
    const struct stat st = testing::lstatOf(target / "big.bin");
    EXPECT_EQ(testing::readText(target / "big.bin"), big);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

// A copy or clone that fails at any step leaves nothing of its own behind.
TEST(FileSystemTest, AFailedCopyOrCloneLeavesNoFile) {
    struct Case {
        const char* name;
        Step step;
        int error;
        int letThrough;
        bool clone;
    };
    const Case cases[] = {
        {"disk full part-way", Step::copyChunk, ENOSPC, 1, false},
        {"disk full at once", Step::copyChunk, ENOSPC, 0, false},
        {"mode and times refused", Step::setModeAndTimes, EPERM, 0, false},
        {"close reports lost data", Step::close, EIO, 0, false},
        {"clone refused", Step::clone, EOPNOTSUPP, 0, true},
        {"clone across devices", Step::clone, EXDEV, 0, true},
        {"source unreadable", Step::openRead, EACCES, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::writeText(dir / "src.bin", std::string(5 * 1024 * 1024, 'y'));
        FaultyFileOps fs;
        fs.fail(c.step, c.error, c.step == Step::openRead ? "src.bin" : "dst.bin", c.letThrough);
        const int error = c.clone ? FileSystem::cloneItem(fs, dir / "src.bin", dir / "dst.bin")
                                  : FileSystem::copyItem(fs, dir / "src.bin", dir / "dst.bin");
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(testing::exists(dir / "dst.bin"));
    }
}

TEST(FileSystemTest, ACloneOnAFileSystemWithoutOneFailsCleanly) {
    TempDir dir; // ext4 or tmpfs: no reflinks
    testing::writeText(dir / "a", "a");
    const int error = FileSystem::cloneItem(FileOps::real(), dir / "a", dir / "b");
    EXPECT_NE(error, 0);
    EXPECT_FALSE(testing::exists(dir / "b"));
}

TEST(FileSystemTest, CloneOnBtrfsSharesExtentsAndKeepsTheBytes) {
    testing::LoopVolume volume;
    if (!volume.mounted())
        QUORREL_SKIP_WITHOUT_FACILITY()
            << "no btrfs volume for the clone path: " << volume.reason();
    testing::writeText(volume.path() / "a.bin", std::string(200000, 'c'));
    ASSERT_EQ(
        FileSystem::cloneItem(FileOps::real(), volume.path() / "a.bin", volume.path() / "b.bin"),
        0);
    EXPECT_EQ(testing::readText(volume.path() / "b.bin"), std::string(200000, 'c'));
    EXPECT_NE(testing::lstatOf(volume.path() / "b.bin").st_ino,
              testing::lstatOf(volume.path() / "a.bin").st_ino);
}

TEST(FileSystemTest, FolderCopyIsWholeAndAPartialOneIsRemoved) {
    TempDir dir;
    testing::writeText(dir / "Deck.key/Index.xml", "<x/>");
    testing::writeText(dir / "Deck.key/Data/one.png", "png");
    std::filesystem::create_symlink("Data/one.png", dir / "Deck.key/preview");
    ASSERT_EQ(FileSystem::copyItem(FileOps::real(), dir / "Deck.key", dir / "Copy.key"), 0);
    EXPECT_EQ(testing::snapshot(dir / "Deck.key"), testing::snapshot(dir / "Copy.key"));
    EXPECT_TRUE(FileSystem::sameContents(FileOps::real(), dir / "Deck.key", dir / "Copy.key"));

    FaultyFileOps fs;
    fs.fail(Step::copyChunk, ENOSPC, "Broken.key/Data");
    EXPECT_EQ(FileSystem::copyItem(fs, dir / "Deck.key", dir / "Broken.key"), ENOSPC);
    EXPECT_FALSE(testing::exists(dir / "Broken.key"));
}

// A folder inside a package swapped for a link to an outside folder during the copy: the copy
// still holds the package's own bytes, and what the link leads to is never read into it.
TEST(FileSystemTest, AFolderCopyReadsOnlyTheFoldersItOpened) {
    TempDir dir;
    TempDir outside;
    testing::writeText(dir / "Deck.key/Index.xml", "<x/>");
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) {
        testing::writeText(dir / "Deck.key/Data" / name, name);
        testing::writeText(outside / name, "outside");
    }
    const auto before = testing::snapshot(dir / "Deck.key");
    FaultyFileOps fs;
    bool swapped = false;
    fs.before(Step::createExclusive, "Copy.key/Data/", [&] {
        if (!std::exchange(swapped, true))
            testing::swapForLink(dir / "Deck.key/Data", outside.path());
    });
    ASSERT_EQ(FileSystem::copyItem(fs, dir / "Deck.key", dir / "Copy.key"), 0);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(testing::snapshot(dir / "Copy.key"), before);
}

TEST(FileSystemTest, SameContentsComparesBytesKindsAndNames) {
    TempDir dir;
    testing::writeText(dir / "a", "same");
    testing::writeText(dir / "b", "same");
    testing::writeText(dir / "c", "diff");
    testing::writeText(dir / "d", "same!");
    testing::writeText(dir / "f1/x", "1");
    testing::writeText(dir / "f2/y", "1");
    FileOps& fs = FileOps::real();
    EXPECT_TRUE(FileSystem::sameContents(fs, dir / "a", dir / "b"));
    EXPECT_FALSE(FileSystem::sameContents(fs, dir / "a", dir / "c"));
    EXPECT_FALSE(FileSystem::sameContents(fs, dir / "a", dir / "d"));
    EXPECT_FALSE(FileSystem::sameContents(fs, dir / "a", dir / "f1"));
    EXPECT_FALSE(FileSystem::sameContents(fs, dir / "f1", dir / "f2"));
    EXPECT_FALSE(FileSystem::sameContents(fs, dir / "a", dir / "missing"));
    FaultyFileOps faulty;
    faulty.fail(Step::read, EIO, "/b");
    EXPECT_FALSE(FileSystem::sameContents(faulty, dir / "a", dir / "b"));
}

TEST(FileSystemTest, AtomicWriteKeepsTheOldFileWhenAnyStepFails) {
    for (const Step step : {Step::createExclusive, Step::write, Step::close, Step::replace}) {
        SCOPED_TRACE(static_cast<int>(step));
        TempDir dir;
        testing::writeText(dir / "quorrel.json", "old");
        FaultyFileOps fs;
        fs.fail(step, ENOSPC);
        EXPECT_EQ(FileSystem::writeAtomically(fs, dir / "quorrel.json", "new"), ENOSPC);
        EXPECT_EQ(testing::readText(dir / "quorrel.json"), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
    TempDir dir;
    testing::writeText(dir / "quorrel.json", "old");
    ASSERT_EQ(FileSystem::writeAtomically(FileOps::real(), dir / "quorrel.json", "new"), 0);
    EXPECT_EQ(testing::readText(dir / "quorrel.json"), "new");
}

TEST(FileSystemTest, CreateFoldersMakesParentsAndRefusesAFileInTheWay) {
    TempDir dir;
    EXPECT_EQ(FileSystem::createFolders(FileOps::real(), dir / "a/b/c"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_EQ(FileSystem::createFolders(FileOps::real(), dir / "a/b/c"), 0);
    testing::writeText(dir / "file", "x");
    EXPECT_EQ(FileSystem::createFolders(FileOps::real(), dir / "file/sub"), ENOTDIR);
}

} // namespace
} // namespace quorrel
