/*
 * Sorts a few small files with SortFixture, changes the finished run through Organizer::refile or
 * Organizer::update, then compares the disk, the run in memory and the record saved in the output
 * folder. refile moves one entry, found by its id, and works out the new name itself, while update
 * takes a whole replacement list whose paths the caller has already chosen. Failure tests hand in
 * a FaultyFileOps, which makes a chosen step fail, runs a hook just before it, or tells which
 * calls were made. Files have to be added before sort() runs, because the paths that the tests
 * change exist only after it.
 */
#include "organizer/Refile.h"
#include "organizer/FaultyFileOps.h"
#include "organizer/FolderName.h"
#include "organizer/History.h"
#include "organizer/RunRecord.h"
#include "organizer/SortFixture.h"
#include "organizer/Undo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <regex>
#include <utility>

namespace quorrel {
namespace {

using testing::FaultyFileOps;
using testing::SortFixture;
using testing::Step;
using LinkKind = SortedFile::LinkKind;

// The folder and the file prefix need not agree: food files go into "Food & cafés" but are named
// "Food_01_...". For travel and nature both parts read the same.
const Category travel = Category::theme(Theme::travel);
const Category food = Category::theme(Theme::food);
const Category nature = Category::theme(Theme::nature);

// Looks at the top level of the output folder only, so a temporary name inside a category folder
// would not be found. The folder must exist, or the iterator throws.
bool hasTemporary(const std::filesystem::path& output) {
    for (const auto& entry : std::filesystem::directory_iterator(output))
        if (entry.path().filename().string().starts_with(".quorrel-move-"))
            return true;
    return false;
}

TEST(RefileTest, TemporaryNamesCarryTheIdAndAUuid) {
    // The fixed 4 and the [89AB] are the version and variant digits of a random (version 4) UUID.
    // regex_match has to cover the whole name, so extra text before or after it fails too.
    const std::regex form(
        R"(\.quorrel-move-42-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12})");
    const std::string a = Organizer::temporaryName(42), b = Organizer::temporaryName(42);
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    // Asking twice for the same id must still give two names, so the id alone never decides the
    // name.
    EXPECT_NE(a, b);
}

// Each new path is still occupied by the other entry, so neither file can go straight to its place
// without meeting the other. The check for temporary names afterwards shows that no halfway name
// stays in the output.
TEST(RefileTest, UpdateLetsTwoEntriesExchangePaths) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.add("b.jpg", "b", travel, {"b"});
    sort.sort();
    std::vector<SortedFile> refined = sort.run.files;
    // Only the paths change hands; ids, originals and categories stay with their entries. Entry 0
    // therefore still stands for the content "a", but now under the name Travel_02_b.jpg, which is
    // why placed(0) must read "a".
    std::swap(refined[0].relativePath, refined[1].relativePath);
    Organizer::update(sort.run, refined);
    EXPECT_EQ(testing::readText(sort.placed(0)), "a");
    EXPECT_EQ(testing::readText(sort.placed(1)), "b");
    EXPECT_EQ(sort.run.files[0].relativePath, "Travel/Travel_02_b.jpg");
    EXPECT_FALSE(hasTemporary(sort.run.output));
    EXPECT_EQ(RunRecord::load(FileOps::real(), sort.run.output).files[0].relativePath,
              "Travel/Travel_02_b.jpg");
    sort.expectOriginalsUntouched();
}

// Runs twice, and the only difference is one hidden file in the old folder. With it, Travel has to
// survive the update; without it, Travel has to go.
TEST(RefileTest, UpdateRemovesTheFolderItEmptiedUnlessSomethingHiddenStays) {
    for (const bool hidden : {false, true}) {
        SortFixture sort;
        sort.add("a.jpg", "a", travel, {"a"});
        sort.sort();
        // Written after the sort, so no entry of the run knows about this file; the update can
        // only learn of it from the disk.
        if (hidden)
            testing::writeText(sort.run.output / "Travel/.hidden", "x");
        std::vector<SortedFile> refined = sort.run.files;
        refined[0].category = nature;
        refined[0].relativePath = "Nature/Nature_01_a.jpg";
        Organizer::update(sort.run, refined);
        EXPECT_EQ(testing::readText(sort.run.output / "Nature/Nature_01_a.jpg"), "a");
        EXPECT_EQ(testing::exists(sort.run.output / "Travel"), hidden);
        // The entry must still count as a hard link after the move: update relocates the placed
        // file and does not turn it into a copy.
        EXPECT_EQ(sort.run.files[0].link, LinkKind::hardLink);
        sort.expectOriginalsUntouched();
    }
}

// A move never replaces: a file already at the new path stays, and the update fails.
TEST(RefileTest, UpdateNeverReplacesAFileAtTheNewPath) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.sort();
    testing::writeText(sort.run.output / "Nature/taken.jpg", "user's");
    std::vector<SortedFile> refined = sort.run.files;
    // Only the path is changed and the category stays travel, so the destination comes from
    // relativePath and not from the category.
    refined[0].relativePath = "Nature/taken.jpg";
    EXPECT_THROW(Organizer::update(sort.run, refined), FileSystemError);
    EXPECT_EQ(testing::readText(sort.run.output / "Nature/taken.jpg"), "user's");
    EXPECT_EQ(sort.run.files[0].relativePath, "Travel/Travel_01_a.jpg"); // the old list stays
    sort.expectOriginalsUntouched();
}

// Paths in a record are outside input: one that leaves the output folder is never used.
TEST(RefileTest, PathsLeavingTheOutputFolderAreRefused) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.sort();
    // The victim sits beside the run's folder, exactly where "../victim.txt" leads from the
    // output. If the path were followed, refile would move this file into the food folder.
    testing::writeText(sort.outputs() / "victim.txt", "keep me");
    SortRun bad = sort.run;
    bad.files[0].relativePath = "../victim.txt";
    EXPECT_THROW(Organizer::refile(bad, 0, food), FileSystemError);
    std::vector<SortedFile> refined = bad.files;
    // Now the new path is harmless and the old one, still "../victim.txt" in bad.files, is the one
    // that escapes. update has to check where a file comes from as well as where it goes.
    refined[0].relativePath = "Food & cafés/x.jpg";
    EXPECT_THROW(Organizer::update(bad, refined), FileSystemError);
    EXPECT_EQ(testing::readText(sort.outputs() / "victim.txt"), "keep me");
    // Neither refused call may leave the target folder behind.
    EXPECT_FALSE(testing::exists(sort.run.output / "Food & cafés"));
}

TEST(RefileTest, RefileTakesTheNextNumberOfTheTargetFolder) {
    struct Case {
        int peers;
        const char* expected;
    };
    // With 7 travel files numbered 01 to 07 the next is 08; in a folder with no files it is 01;
    // after 99 it is 100, so two digits are a minimum width and not a limit.
    for (const Case c :
         {Case{7, "Travel/Travel_08_moved.jpg"}, Case{0, "Travel/Travel_01_moved.jpg"},
          Case{99, "Travel/Travel_100_moved.jpg"}}) {
        SCOPED_TRACE(c.peers);
        SortFixture sort;
        for (int i = 0; i < c.peers; ++i)
            sort.add("t" + std::to_string(i) + ".jpg", "t", travel, {"t"});
        // The value add() returns serves as the entry's id in refile. The file is added last,
        // which is why files.back() finds it in the saved record below.
        const auto id = static_cast<std::int64_t>(sort.add("m.jpg", "moved", food, {"moved"}));
        sort.sort();
        const SortedFile moved = Organizer::refile(sort.run, id, travel);
        EXPECT_EQ(moved.relativePath, c.expected);
        EXPECT_EQ(moved.category, travel);
        EXPECT_EQ(moved.link, LinkKind::hardLink);
        EXPECT_EQ(testing::readText(sort.run.output / c.expected), "moved");
        // The moved file was the only one in its food folder, so the folder has to disappear with
        // it.
        EXPECT_FALSE(testing::exists(sort.run.output / "Food & cafés"));
        EXPECT_EQ(RunRecord::load(FileOps::real(), sort.run.output).files.back().relativePath,
                  c.expected);
        sort.expectOriginalsUntouched();
    }
}

// The number is free on disk too, and a name someone put there is never replaced.
TEST(RefileTest, RefileChoosesANameFreeInTheRecordAndOnDisk) {
    SortFixture sort;
    sort.add("t.jpg", "t", travel, {"t"});
    const auto id = static_cast<std::int64_t>(sort.add("m.jpg", "moved", food, {"moved"}));
    sort.sort();
    // The record knows only number 1. On disk 02 and 05 are taken as well, and the expected result
    // is 06: the number follows the highest one found and does not fill the gap at 03.
    testing::writeText(sort.run.output / "Travel/Travel_02_moved.jpg", "user's");
    testing::writeText(sort.run.output / "Travel/Travel_05_other.jpg", "user's too");
    const SortedFile moved = Organizer::refile(sort.run, id, travel);
    EXPECT_EQ(moved.relativePath, "Travel/Travel_06_moved.jpg");
    EXPECT_EQ(testing::readText(sort.run.output / "Travel/Travel_02_moved.jpg"), "user's");
    EXPECT_EQ(testing::readText(sort.run.output / moved.relativePath), "moved");
}

// The two names differ only in case, yet they count as a clash, so the same result holds on file
// systems that ignore case. The counter goes before the extension: beach.jpg becomes "beach
// 2.jpg", and its own spelling is kept.
TEST(RefileTest, RefileInAKeepNamesRunKeepsTheNameMadeUnique) {
    SortFixture sort;
    sort.add("x/Beach.JPG", "first", travel);
    const auto id = static_cast<std::int64_t>(sort.add("y/beach.jpg", "second", food));
    sort.sort(FileOps::real(), true);
    const SortedFile moved = Organizer::refile(sort.run, id, travel);
    EXPECT_EQ(moved.relativePath, "Travel/beach 2.jpg");
    EXPECT_EQ(testing::readText(sort.run.output / "Travel/Beach.JPG"), "first");
    EXPECT_EQ(testing::readText(sort.run.output / "Travel/beach 2.jpg"), "second");
}

TEST(RefileTest, RefileToTheSameCategoryOrAnUnknownIdChangesNothing) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.sort();
    const SortRun before = sort.run;
    // No fault is set here; the object serves to list the calls. Only the refile with the unknown
    // id receives it, so the empty list below shows that the id is looked up before the disk is
    // touched.
    FaultyFileOps fs;
    EXPECT_EQ(Organizer::refile(sort.run, 0, travel).relativePath, before.files[0].relativePath);
    try {
        Organizer::refile(sort.run, 99, food, fs);
        ADD_FAILURE() << "an unknown id was refiled";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        // The comparison is byte for byte, including the typographic apostrophe in the message.
        EXPECT_STREQ(error.what(), "The file doesn’t exist.");
    }
    EXPECT_TRUE(fs.calls().empty());
    EXPECT_EQ(sort.run.files, before.files);
}

// A re-file that fails takes back the folder it made for the file.
TEST(RefileTest, AFailedRefileRemovesTheFolderItMade) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.sort();
    FaultyFileOps fs;
    // The move comes after the target folder is created, so failing this step leaves a new, empty
    // folder that the error path has to remove.
    fs.fail(Step::move, EIO);
    EXPECT_THROW(Organizer::refile(sort.run, 0, nature, fs), FileSystemError);
    EXPECT_FALSE(testing::exists(sort.run.output / Organizer::folderComponent(nature)));
    EXPECT_TRUE(testing::exists(sort.placed(0)));
    EXPECT_EQ(sort.run.files[0].category, travel);
}

// A re-file whose list or record cannot be rewritten (the disk is full) takes the move back, so
// the record still says where the file is (its emptied folder is still there for it) and undo
// still knows the copy for the sort's own.
TEST(RefileTest, ARefileThatCannotBeRecordedIsTakenBack) {
    // Two files are written after a move, the record and the readable list of old names. Each
    // fails in turn, because the move has to be taken back whichever of them breaks.
    for (const char* failing : {"quorrel.json", "old names.txt"}) {
        SCOPED_TRACE(failing);
        // Hard links cannot cross devices, so the sort places a copy here. A copy is a separate
        // file, and undo must still recognise it as the sort's own after the move there and back.
        SortFixture sort(testing::otherDeviceBase());
        sort.add("a.jpg", "a", travel, {"a"});
        sort.sort();
        const SortRun before = sort.run;
        FaultyFileOps fs;
        fs.fail(Step::write, ENOSPC, failing);
        EXPECT_THROW(Organizer::refile(sort.run, 0, nature, fs), FileSystemError);
        EXPECT_EQ(sort.run.files, before.files);
        EXPECT_EQ(testing::readText(sort.placed(0)), "a");
        EXPECT_FALSE(testing::exists(sort.run.output / Organizer::folderComponent(nature)));
        EXPECT_EQ(RunRecord::load(FileOps::real(), sort.run.output).files, before.files);
        // The expected report reads: one file removed, nothing kept, output folder removed. Had
        // the failed refile changed the copy or left a stray folder, undo could not clear
        // everything.
        EXPECT_EQ(Organizer::undo(sort.run.output), (UndoReport{1, {}, true}));
        sort.expectOriginalsUntouched();
    }
}

// Re-filing acts in the folder the record was read from, and never through a category folder
// that is a link.
TEST(RefileTest, RefilingStaysInTheOutputFolder) {
    namespace fs = std::filesystem;
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.add("b.jpg", "b", food, {"b"});
    sort.sort();
    testing::TempDir elsewhere;
    // This record lies about its own place: it is saved in the real output folder but names
    // another one. load() has to go by the folder it read from, otherwise the refile would act in
    // elsewhere.
    SortRun lying = sort.run;
    lying.output = elsewhere.path();
    RunRecord::save(FileOps::real(), sort.run.output, lying);
    SortRun loaded = Organizer::load(sort.run.output);
    const SortedFile moved = Organizer::refile(loaded, 0, nature);
    EXPECT_TRUE(testing::exists(sort.run.output / moved.relativePath));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The target folder is a link: nothing moves into it.
    const fs::path foodFolder = sort.run.output / Organizer::folderComponent(food);
    // The name Travel is free for the link because the refile above took the only travel file away
    // and the emptied folder went with it.
    fs::create_directory_symlink(elsewhere.path(), sort.run.output / "Travel");
    EXPECT_THROW(Organizer::refile(loaded, 1, travel), FileSystemError);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(testing::exists(sort.run.output / loaded.files[1].relativePath));
    // The file's own folder is a link: the file there never moves.
    fs::remove(sort.run.output / "Travel");
    // The real food folder moves outside and a link takes its place, so the recorded path still
    // leads to the file. The refile must refuse all the same, and the file must stay in the
    // outside folder.
    fs::rename(foodFolder, elsewhere / "food");
    fs::create_directory_symlink(elsewhere / "food", foodFolder);
    EXPECT_THROW(Organizer::refile(loaded, 1, travel), FileSystemError);
    EXPECT_EQ(loaded.files[1].category, Category::theme(Theme::food));
    EXPECT_FALSE(fs::is_empty(elsewhere / "food"));
}

// A category folder swapped for a link while a file moves: the file's own folder for a link to
// the originals, or the target folder for a link to an outside folder. The move happens between
// the folders that were opened, so no original moves and nothing leaves the output.
TEST(RefileTest, AFolderSwappedForALinkDuringTheMoveIsNotFollowed) {
    namespace fs = std::filesystem;
    using Move = std::function<void(SortRun&, FileOps&)>;
    const Move refile = [](SortRun& run, FileOps& ops) {
        Organizer::refile(run, 0, nature, ops);
    };
    const Move update = [](SortRun& run, FileOps& ops) {
        std::vector<SortedFile> refined = run.files;
        refined[0].category = nature;
        // The name matches what the keep-names refile gives, so both kinds of move should end at
        // the same path.
        refined[0].relativePath = "Nature/a.jpg";
        Organizer::update(run, refined, ops);
    };
    // The struct holds a reference to the function, not a copy, so refile and update have to
    // outlive the table; both are locals declared above it.
    const struct {
        const char* name;
        const Move& move;
        const char* swapped;
    } cases[] = {
        {"refile, its own folder", refile, "Travel"},
        {"refile, the target folder", refile, "Nature"},
        {"update, its own folder", update, "Travel"},
        {"update, the target folder", update, "Nature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SortFixture sort;
        sort.add("a.jpg", "a", travel);
        // Puts a file into Nature beforehand, so the target folder already exists and can be
        // swapped in two of the cases.
        sort.add("n.jpg", "n", nature);
        sort.sort(FileOps::real(), true);
        testing::TempDir outside;
        // The run keeps names, so the placed file and its original are both called a.jpg. If the
        // own folder became a link to the sources and were followed, the move would take the
        // original itself.
        const fs::path target =
            c.swapped == std::string("Travel") ? sort.sources() : outside.path();
        FaultyFileOps ops;
        bool swapped = false;
        ops.before(Step::move, "", [&] {
            // The hook runs before every move, and one operation may need several. exchange
            // returns the old flag, so the swap happens on the first call only.
            if (!std::exchange(swapped, true))
                testing::swapForLink(sort.run.output / c.swapped, target);
        });
        EXPECT_NO_THROW(c.move(sort.run, ops));
        // Without this check a case would also pass when the hook never ran and nothing had been
        // swapped.
        EXPECT_TRUE(swapped);
        sort.expectOriginalsUntouched();
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
}

// A long custom folder still takes the file: its name is cut to fit.
TEST(RefileTest, RefileIntoALongCustomFolderPlacesTheFile) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"beach"});
    sort.sort();
    const Category longFolder = Category::custom(std::string(300, 'x'));
    const SortedFile moved = Organizer::refile(sort.run, 0, longFolder);
    // Common file systems allow 255 bytes for one name, and size() counts bytes. With a
    // 300-character category the prefix alone would exceed that, so it is cut while the extension
    // stays whole.
    EXPECT_LE(moved.newName().size(), 255u);
    EXPECT_TRUE(moved.newName().ends_with(".jpg"));
    EXPECT_TRUE(testing::exists(sort.run.output / moved.relativePath));
}

TEST(RefileTest, RefileOfASkippedEntryMovesItInTheRecordOnly) {
    SortFixture sort(testing::otherDeviceBase());
    sort.add("a.jpg", "a", travel, {"a"});
    FaultyFileOps fs;
    // On another device the file has to be copied, which means reading the original. Refusing that
    // read makes the sort record the entry as skipped, with no file placed.
    fs.fail(Step::openRead, EACCES, "a.jpg");
    sort.sort(fs);
    ASSERT_EQ(sort.run.files[0].link, LinkKind::skipped);
    const SortedFile moved = Organizer::refile(sort.run, 0, food);
    // The entry gets a folder, a number and a name as if it had been placed, although no file
    // exists there. Requiring one on disk would make skipped entries impossible to refile.
    EXPECT_EQ(moved.relativePath, "Food & cafés/Food_01_a.jpg");
    EXPECT_EQ(moved.link, LinkKind::skipped);
    EXPECT_FALSE(testing::exists(sort.run.output / moved.relativePath));
    const std::string list = testing::readText(sort.run.output / Organizer::oldNamesFile);
    // The list is rewritten too, and the entry must stay under its heading for files left alone,
    // shown by its original path and indented by two spaces.
    EXPECT_NE(list.find("Not linked (left untouched):\n  " + sort.run.files[0].original.string()),
              std::string::npos);
}

} // namespace
} // namespace quorrel
