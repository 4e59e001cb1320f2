#include "organizer/History.h"
#include "organizer/RunRecord.h"
#include "organizer/Undo.h"

#include "organizer/FaultyFileOps.h"
#include "organizer/TreeHelpers.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace quorrel {
namespace {

using testing::FaultyFileOps;
using testing::Step;
using testing::TempDir;

SortRun runAt(const std::filesystem::path& output, const char* iso) {
    SortRun run;
    run.createdAt = *Dates::parseIso8601(iso);
    run.sources = {"/home/u/Pictures"};
    run.output = output;
    return run;
}

void saveRun(const SortRun& run) {
    std::filesystem::create_directories(run.output);
    RunRecord::save(FileOps::real(), run.output, run);
}

std::vector<std::filesystem::path> outputsOf(const std::vector<SortRun>& runs) {
    std::vector<std::filesystem::path> out;
    for (const auto& run : runs)
        out.push_back(run.output);
    return out;
}

TEST(History, MissingFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(Organizer::history(dir / "missing").empty());
}

TEST(History, ListsReadableRunsNewestFirst) {
    TempDir dir;
    saveRun(runAt(dir / "2024-01-01 10.00", "2024-01-01T10:00:00Z"));
    saveRun(runAt(dir / "2024-03-01 10.00", "2024-03-01T10:00:00Z"));
    saveRun(runAt(dir / ".hidden sort", "2024-02-01T10:00:00Z"));
    std::filesystem::create_directories(dir / "unrelated");
    testing::writeText(dir / "a file", "x");
    // A record that lacks a required key is not a past sort; nothing else suffers.
    testing::writeText(dir / "broken" / "quorrel.json", R"({"version": 1})");
    testing::writeText(dir / "not json" / "quorrel.json", "{");
    testing::writeText(dir / "number past a double" / "quorrel.json", R"({"version": 1e400})");

    auto runs = Organizer::history(dir.path());
    std::vector<std::filesystem::path> expected = {dir / "2024-03-01 10.00", dir / ".hidden sort",
                                                   dir / "2024-01-01 10.00"};
    EXPECT_EQ(outputsOf(runs), expected);
}

TEST(History, ARunLivesWhereItsRecordWasFound) {
    TempDir dir;
    // Written on a disk mounted elsewhere at the time, then the folder was moved.
    SortRun run = runAt(dir / "then" / "2024-01-01 10.00", "2024-01-01T10:00:00Z");
    saveRun(run);
    std::filesystem::create_directories(dir / "now");
    std::filesystem::rename(run.output, dir / "now" / "moved");
    const auto runs = Organizer::history(dir / "now");
    EXPECT_EQ(outputsOf(runs), std::vector<std::filesystem::path>{dir / "now" / "moved"});
}

TEST(History, UnlistableFolderGivesNothing) {
    TempDir dir;
    saveRun(runAt(dir / "a", "2024-01-01T10:00:00Z"));
    FaultyFileOps ops;
    ops.fail(Step::listFolder, EACCES, dir.path().string());
    EXPECT_TRUE(Organizer::history(dir.path(), ops).empty());
}

// The default output place and a chosen one can be the same folder; each run shows once.
TEST(History, SeveralPlacesListEachRunOnce) {
    TempDir dir, other;
    saveRun(runAt(dir / "a", "2024-01-01T10:00:00Z"));
    saveRun(runAt(dir / "b", "2024-02-01T10:00:00Z"));
    saveRun(runAt(other / "c", "2024-01-15T10:00:00Z"));
    std::filesystem::create_symlink(dir.path(), other / "link to dir");
    std::filesystem::create_directory_symlink(dir / "a", other / "link to a");

    auto runs = Organizer::history({dir.path(), dir.path(), other.path(), other / "link to dir",
                                    dir / ".." / dir.path().filename()});
    std::vector<std::filesystem::path> expected = {dir / "b", other / "c", dir / "a"};
    EXPECT_EQ(outputsOf(runs), expected);
}

TEST(History, EqualDatesKeepTheOrderOfThePlaces) {
    TempDir first, second;
    saveRun(runAt(second / "x", "2024-01-01T10:00:00Z"));
    saveRun(runAt(first / "y", "2024-01-01T10:00:00Z"));
    auto runs = Organizer::history({second.path(), first.path()});
    std::vector<std::filesystem::path> expected = {second / "x", first / "y"};
    EXPECT_EQ(outputsOf(runs), expected);
}

TEST(Load, ReadsOneRecordOrFails) {
    TempDir dir;
    saveRun(runAt(dir / "a", "2024-01-01T10:00:00Z"));
    EXPECT_EQ(Organizer::load(dir / "a").output, dir / "a");
    EXPECT_THROW(Organizer::load(dir / "missing"), FileSystemError);
    testing::writeText(dir / "bad" / "quorrel.json", R"({"version": 1.0})");
    EXPECT_THROW(Organizer::load(dir / "bad"), DecodingError);
}

// A record that lies about where it is: the output of a loaded run is the folder it was read
// from, in past runs too.
TEST(Load, TheOutputIsTheFolderTheRecordWasReadFrom) {
    TempDir dir;
    std::filesystem::create_directories(dir / "moved");
    RunRecord::save(FileOps::real(), dir / "moved",
                    runAt(dir / "elsewhere", "2024-01-01T10:00:00Z"));
    EXPECT_EQ(Organizer::load(dir / "moved").output, dir / "moved");
    EXPECT_EQ(Organizer::load(dir.path() / "moved/").output, dir / "moved");
    EXPECT_EQ(outputsOf(Organizer::history(dir.path())),
              std::vector<std::filesystem::path>{dir / "moved"});
}

// A record that is no regular file (a FIFO, a folder) is refused at once: nothing waits for a
// writer.
TEST(Load, ARecordThatIsNoRegularFileIsRefused) {
    TempDir dir;
    std::filesystem::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/quorrel.json").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder/quorrel.json");
    for (const char* name : {"fifo", "folder"}) {
        EXPECT_THROW(Organizer::load(dir / name), FileSystemError) << name;
        EXPECT_THROW(Organizer::undo(dir / name), FileSystemError) << name;
    }
    EXPECT_TRUE(Organizer::history(dir.path()).empty());
}

// A write stopped before its first rename leaves only the temporary: it stands in for the record
// (a temporary cut short does not).
TEST(Load, ATemporaryRecordStandsInForAMissingOne) {
    TempDir dir;
    const SortRun run = runAt(dir / "a", "2024-01-01T10:00:00Z");
    testing::writeText(dir / "a/quorrel.json.tmp-4242-0", RunRecord::encode(run));
    testing::writeText(dir / "a/quorrel.json.tmp-4242-1", "{\"version\"");
    testing::writeText(dir / "b/quorrel.json.tmp-x-1", RunRecord::encode(run)); // not ours
    EXPECT_EQ(Organizer::load(dir / "a").createdAt, run.createdAt);
    EXPECT_THROW(Organizer::load(dir / "b"), FileSystemError);
    EXPECT_EQ(outputsOf(Organizer::history(dir.path())),
              std::vector<std::filesystem::path>{dir / "a"});
}

// A record larger than any sort writes is refused before a byte of it is read, with an error
// that says why; past runs pass over it and undo touches nothing. The bound itself still reads.
TEST(Load, ARecordOverTheBoundIsRefusedUnread) {
    TempDir dir;
    saveRun(runAt(dir / "small", "2024-01-01T10:00:00Z"));
    const auto huge = dir / "huge";
    std::string text = RunRecord::encode(runAt(huge, "2024-02-01T10:00:00Z"));
    text.resize(RunRecord::maxSize, ' '); // whitespace is free in a record
    testing::writeText(huge / "quorrel.json", text);
    testing::writeText(huge / "Other/a.jpg", "a");
    EXPECT_EQ(Organizer::load(huge).createdAt, *Dates::parseIso8601("2024-02-01T10:00:00Z"));

    testing::writeText(huge / "quorrel.json", text + " ");
    FaultyFileOps fs;
    try {
        Organizer::load(huge, fs);
        ADD_FAILURE() << "a record over the bound was read";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), EFBIG);
        EXPECT_NE(std::string(error.what()).find("too large to be the record of a sort"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(fs.count(Step::read), 0);
    EXPECT_EQ(outputsOf(Organizer::history(dir.path())),
              std::vector<std::filesystem::path>{dir / "small"});
    EXPECT_THROW(Organizer::undo(huge), FileSystemError);
    EXPECT_TRUE(testing::exists(huge / "Other/a.jpg"));
}

// Nor is a record over the bound ever written: it could not be read back to undo the sort.
TEST(Load, ARecordOverTheBoundIsNeverWritten) {
    TempDir dir;
    SortRun run = runAt(dir.path(), "2024-01-01T10:00:00Z");
    run.notes = {std::string(RunRecord::maxSize, 'x')};
    EXPECT_THROW(RunRecord::save(FileOps::real(), dir.path(), run), EncodingError);
    EXPECT_FALSE(testing::exists(dir / "quorrel.json"));
}

// Another device is simulated by changing the device number the seam reports for one place.
TEST(VolumeTests, SameDevice) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "elsewhere");
    FaultyFileOps ops;
    ops.rewriteStatus("elsewhere", [](FileStatus& s) { s.device += 1; });
    EXPECT_TRUE(Organizer::sameDevice(dir / "a", dir.path(), ops));
    EXPECT_FALSE(Organizer::sameDevice(dir / "a", dir / "elsewhere", ops));
    EXPECT_TRUE(Organizer::sameDevice(dir / "missing", dir / "elsewhere", ops));
    EXPECT_TRUE(Organizer::sameDevice(dir / "elsewhere", dir / "missing", ops));
}

TEST(VolumeTests, CanLinkLooksAtTheNearestExistingFolder) {
    TempDir dir;
    auto here = dir / "here";
    auto there = dir / "elsewhere";
    testing::writeText(here / "one.jpg", "1");
    testing::writeText(there / "two.jpg", "2");
    FaultyFileOps ops;
    ops.rewriteStatus("elsewhere", [](FileStatus& s) { s.device += 1; });

    auto newOutput = here / "Quorrel" / "2024-01-01 10.00" / "";
    EXPECT_TRUE(Organizer::canLink({here / "one.jpg"}, newOutput, ops));
    EXPECT_TRUE(Organizer::canLink({}, newOutput, ops));
    EXPECT_TRUE(Organizer::canLink({dir / "gone.jpg", here / "one.jpg"}, newOutput, ops));
    EXPECT_FALSE(Organizer::canLink({here / "one.jpg", there / "two.jpg"}, newOutput, ops));
    EXPECT_FALSE(Organizer::canLink({here / "one.jpg"}, there / "new" / "deeper", ops));
    // A source that no longer exists is passed over.
    EXPECT_TRUE(Organizer::canLink({there / "gone.jpg"}, newOutput, ops));
}

// The real cross-device case: /dev/shm is a tmpfs on another device than /tmp.
TEST(VolumeTests, RealOtherDevice) {
    TempDir dir;
    FileStatus tmp, shm;
    if (FileOps::real().status("/dev/shm", shm, true) != 0 ||
        FileOps::real().status(dir.path(), tmp, true) != 0 || tmp.device == shm.device)
        QUORREL_SKIP_WITHOUT_FACILITY() << "no second device";
    TempDir onShm("/dev/shm");
    testing::writeText(dir / "one.jpg", "1");
    EXPECT_FALSE(Organizer::sameDevice(dir / "one.jpg", onShm.path()));
    EXPECT_FALSE(Organizer::canLink({dir / "one.jpg"}, onShm / "new output"));
    EXPECT_TRUE(Organizer::canLink({dir / "one.jpg"}, dir / "new output"));
}

} // namespace
} // namespace quorrel
