#include "organizer/Undo.h"
#include "organizer/FaultyFileOps.h"
#include "organizer/Refile.h"
#include "organizer/RunRecord.h"
#include "organizer/SortFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

namespace quorrel {
namespace {

using testing::FaultyFileOps;
using testing::SortFixture;
using testing::Step;
using Kept = UndoReport::Kept;
using LinkKind = SortedFile::LinkKind;

const Category travel = Category::theme(Theme::travel);
const Category food = Category::theme(Theme::food);
const std::string gone(Organizer::mayBeOnlyCopyReason);
const std::string notOurs(Organizer::notOursReason);

// Three files in two folders, sorted.
void sortThree(SortFixture& sort) {
    sort.add("a.jpg", "a", travel, {"a"});
    sort.add("b.jpg", "b", food, {"b"});
    sort.add("c.jpg", "c", food, {"c"});
    sort.sort();
}

TEST(UndoTest, RightAfterASortEverythingGoes) {
    for (const bool otherDevice : {false, true}) {
        SCOPED_TRACE(otherDevice ? "copies" : "hard links");
        SortFixture sort(otherDevice ? testing::otherDeviceBase()
                                     : std::filesystem::temp_directory_path());
        sortThree(sort);
        const UndoReport report = Organizer::undo(sort.run.output);
        EXPECT_EQ(report, (UndoReport{3, {}, true}));
        EXPECT_FALSE(testing::exists(sort.run.output));
        sort.expectOriginalsUntouched();
        EXPECT_THROW(Organizer::undo(sort.run.output), FileSystemError);
    }
}

TEST(UndoTest, ALinkWhoseOriginalIsGoneStays) {
    SortFixture sort;
    sortThree(sort);
    std::filesystem::remove(sort.run.files[0].original);
    const UndoReport report = Organizer::undo(sort.run.output);
    EXPECT_EQ(report, (UndoReport{2, {{"Travel/Travel_01_a.jpg", gone}}, false}));
    EXPECT_TRUE(testing::exists(sort.placed(0)));
    EXPECT_FALSE(testing::exists(sort.run.output / "Food & cafés"));
    EXPECT_TRUE(testing::exists(sort.run.output / Organizer::manifestFile));
    EXPECT_TRUE(testing::exists(sort.run.output / Organizer::oldNamesFile));
    // Undo can be repeated and finds what is left.
    EXPECT_EQ(Organizer::undo(sort.run.output).removed, 0);
}

TEST(UndoTest, AnOriginalEditedInPlaceKeepsItsCopyButNotItsLink) {
    SortFixture linked;
    linked.add("a.jpg", "a", travel, {"a"});
    linked.sort();
    SortFixture copied(testing::otherDeviceBase());
    copied.add("a.jpg", "a", travel, {"a"});
    copied.sort();
    for (SortFixture* sort : {&linked, &copied})
        testing::writeText(sort->run.files[0].original, "edited"); // same inode
    EXPECT_EQ(Organizer::undo(linked.run.output), (UndoReport{1, {}, true}));
    EXPECT_EQ(Organizer::undo(copied.run.output),
              (UndoReport{0, {{"Travel/Travel_01_a.jpg", gone}}, false}));
    EXPECT_EQ(testing::readText(copied.placed(0)), "a");
}

TEST(UndoTest, WhatTheUserPutThereStaysSortedByPath) {
    SortFixture sort(testing::otherDeviceBase());
    sortThree(sort);
    std::filesystem::rename(sort.placed(0), sort.run.output / "Travel/renamed.jpg");
    testing::writeText(sort.run.output / "Travel/b.txt", "mine");
    testing::writeText(sort.run.output / "Travel/B.txt", "mine");
    testing::writeText(sort.run.output / "Food & cafés/z.txt", "mine");
    const UndoReport report = Organizer::undo(sort.run.output);
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(report.kept, (std::vector<Kept>{{"Food & cafés/z.txt", notOurs},
                                              {"Travel/B.txt", notOurs},
                                              {"Travel/b.txt", notOurs},
                                              {"Travel/renamed.jpg", notOurs}}));
    EXPECT_FALSE(report.outputRemoved);
    sort.expectOriginalsUntouched();
}

TEST(UndoTest, FinderLitterGoesUncounted) {
    SortFixture sort;
    sortThree(sort);
    testing::writeText(sort.run.output / "Travel/.DS_Store", "x");
    testing::writeText(sort.run.output / "Only litter/.DS_Store", "x");
    testing::writeText(sort.run.output / ".DS_Store", "x");
    EXPECT_EQ(Organizer::undo(sort.run.output), (UndoReport{3, {}, true}));
    EXPECT_FALSE(testing::exists(sort.run.output));
}

TEST(UndoTest, InterruptedMovesGoOnlyWhenTheyAreLinks) {
    SortFixture linked;
    sortThree(linked);
    std::filesystem::rename(linked.placed(0), linked.run.output / Organizer::temporaryName(0));
    EXPECT_EQ(Organizer::undo(linked.run.output), (UndoReport{3, {}, true}));

    SortFixture copied(testing::otherDeviceBase());
    sortThree(copied);
    const std::string temporary = Organizer::temporaryName(0);
    std::filesystem::rename(copied.placed(0), copied.run.output / temporary);
    EXPECT_EQ(Organizer::undo(copied.run.output), (UndoReport{2, {{temporary, gone}}, false}));
}

TEST(UndoTest, APackageIsComparedAndRemovedAsAWhole) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        SortFixture sort(testing::otherDeviceBase());
        sort.add("Deck.key/Index.xml", "<deck/>", Category::files(FileGroup::slides), {"deck"});
        testing::writeText(sort.sources() / "Deck.key/Data/one.png", "png");
        auto& file = sort.run.files[0];
        file.original = sort.sources() / "Deck.key";
        file.inode = testing::lstatOf(file.original).st_ino;
        file.folder = true;
        sort.sort();
        ASSERT_EQ(file.link, LinkKind::copy);
        if (changed)
            testing::writeText(sort.sources() / "Deck.key/Data/one.png", "edited");
        const UndoReport report = Organizer::undo(sort.run.output);
        if (changed) {
            EXPECT_EQ(report, (UndoReport{0, {{file.relativePath, gone}}, false}));
            EXPECT_EQ(testing::readText(sort.placed(0) / "Data/one.png"), "png");
        } else {
            EXPECT_EQ(report, (UndoReport{1, {}, true}));
        }
    }
}

// A sort stopped between writing a temporary and renaming it leaves state that undo clears:
// the temporaries go uncounted, and a record left only as its temporary serves (and is restored,
// so an undo that keeps something can be repeated).
TEST(UndoTest, TheTemporariesOfAnInterruptedWriteAreCleared) {
    SortFixture sort;
    sortThree(sort);
    testing::writeText(sort.run.output / "old names.txt.tmp-4242-0", "half a list");
    testing::writeText(sort.run.output / "quorrel.json.tmp-4242-1", "{");
    testing::writeText(sort.run.output / "quorrel.json.tmp-mine", "the user's");
    EXPECT_EQ(Organizer::undo(sort.run.output),
              (UndoReport{3, {{"quorrel.json.tmp-mine", notOurs}}, false}));

    for (const bool keepOne : {false, true}) {
        SCOPED_TRACE(keepOne ? "one kept" : "nothing kept");
        SortFixture early;
        sortThree(early);
        std::filesystem::rename(early.run.output / Organizer::manifestFile,
                                early.run.output / "quorrel.json.tmp-4242-0");
        std::filesystem::remove(early.run.output / Organizer::oldNamesFile);
        if (keepOne)
            std::filesystem::remove(early.run.files[0].original);
        const UndoReport report = Organizer::undo(early.run.output);
        EXPECT_EQ(report.removed, keepOne ? 2 : 3);
        EXPECT_EQ(report.outputRemoved, !keepOne);
        if (keepOne) {
            EXPECT_EQ(Organizer::undo(early.run.output).kept.size(), 1u);
        }
    }
}

// A second sort placed inside this one's output folder keeps everything when this one is undone;
// a file of this sort that is merely named like a record is still this sort's.
TEST(UndoTest, ASortInsideTheOutputIsNeverEntered) {
    SortFixture first;
    sortThree(first);
    SortFixture second;
    second.run.output = first.run.output / "Travel/2024-05-01 13.00";
    second.add("d.jpg", "d", food, {"d"});
    second.sort();
    EXPECT_EQ(Organizer::undo(first.run.output),
              (UndoReport{3, {{"Travel/2024-05-01 13.00", notOurs}}, false}));
    EXPECT_TRUE(testing::exists(second.placed(0)));
    EXPECT_EQ(Organizer::undo(second.run.output), (UndoReport{1, {}, true}));

    SortFixture named;
    named.add("quorrel.json", "{}", Category::files(FileGroup::documents));
    named.sort(FileOps::real(), true);
    EXPECT_EQ(Organizer::undo(named.run.output), (UndoReport{1, {}, true}));
}

// A category folder that the user replaced by a link to another folder is never followed.
TEST(UndoTest, ACategoryFolderThatIsALinkIsNeverFollowed) {
    SortFixture sort;
    sortThree(sort);
    testing::TempDir elsewhere;
    std::filesystem::create_hard_link(sort.run.files[0].original, elsewhere / "Travel_01_a.jpg");
    std::filesystem::remove_all(sort.run.output / "Travel");
    std::filesystem::create_directory_symlink(elsewhere.path(), sort.run.output / "Travel");
    EXPECT_EQ(Organizer::undo(sort.run.output), (UndoReport{2, {{"Travel", notOurs}}, false}));
    EXPECT_TRUE(testing::exists(elsewhere / "Travel_01_a.jpg"));
}

// A category folder swapped for a link while undo removes files in it: the removals stay in
// the folder undo opened, so neither the originals nor another run's links behind the new link
// are touched.
TEST(UndoTest, AFolderSwappedForALinkDuringTheRemovalsIsNotFollowed) {
    for (const bool keepNames : {true, false}) {
        SCOPED_TRACE(keepNames ? "keep names, link to the originals" : "link to another run");
        SortFixture other;
        SortFixture sort;
        for (SortFixture* s : {&other, &sort}) {
            s->add("chelsea.jpg", "jpg", Category::theme(Theme::other), {"chelsea"});
            s->add("chelsea.png", "png", Category::theme(Theme::other), {"chelsea"});
        }
        other.sort(FileOps::real(), keepNames);
        sort.sort(FileOps::real(), keepNames);
        const auto folder = sort.placed(0).parent_path();
        const auto target = keepNames ? sort.sources() : other.placed(0).parent_path();
        const auto otherRun = testing::snapshot(other.run.output);
        FaultyFileOps fs;
        bool swapped = false;
        fs.before(Step::removeFile, folder.string() + "/", [&] {
            if (!std::exchange(swapped, true))
                testing::swapForLink(folder, target);
        });
        const UndoReport report = Organizer::undo(sort.run.output, fs);
        ASSERT_TRUE(swapped);
        EXPECT_EQ(report.removed, 2);
        EXPECT_EQ(report.kept, (std::vector<Kept>{{folder.filename().string(), notOurs}}));
        sort.expectOriginalsUntouched();
        EXPECT_EQ(testing::snapshot(other.run.output), otherRun);
    }
}

TEST(UndoTest, AFolderWithoutARecordCannotBeUndone) {
    testing::TempDir dir;
    testing::writeText(dir / "Travel/a.jpg", "a");
    EXPECT_THROW(Organizer::undo(dir.path()), FileSystemError);
    EXPECT_TRUE(testing::exists(dir / "Travel/a.jpg"));
}

// An original that lies inside the output folder is the user's file, whatever the record says.
TEST(UndoTest, AnOriginalInsideTheOutputIsNeverRemoved) {
    SortFixture sort;
    sortThree(sort);
    const auto mine = sort.run.output / "Travel/mine.jpg";
    testing::writeText(mine, "only copy");
    ::link(mine.c_str(), (sort.run.output / "Travel/also mine.jpg").c_str());
    SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
    for (const char* path : {"Travel/mine.jpg", "Travel/elsewhere.jpg"}) {
        SortedFile entry = record.files[0];
        entry.id = static_cast<std::int64_t>(record.files.size());
        entry.original = mine;
        entry.inode = testing::lstatOf(mine).st_ino;
        entry.relativePath = path;
        entry.link = LinkKind::copy;
        record.files.push_back(entry);
    }
    RunRecord::save(FileOps::real(), sort.run.output, record);
    const UndoReport report = Organizer::undo(sort.run.output);
    EXPECT_EQ(report.removed, 3);
    EXPECT_EQ(report.kept,
              (std::vector<Kept>{{"Travel/also mine.jpg", notOurs}, {"Travel/mine.jpg", gone}}));
    EXPECT_EQ(testing::readText(mine), "only copy");
}

// A file's identity is its device and inode: an inode number met again on another device is
// another file.
TEST(UndoTest, TheSameInodeNumberOnAnotherDeviceIsAnotherFile) {
    for (const bool sameDevice : {false, true}) {
        SortFixture sort;
        sortThree(sort);
        testing::writeText(sort.run.output / "Travel/user.jpg", "mine");
        const struct stat original = testing::lstatOf(sort.run.files[0].original);
        FaultyFileOps fs;
        fs.rewriteStatus("Travel/user.jpg", [&](FileStatus& st) {
            st.inode = original.st_ino;
            st.device = sameDevice ? original.st_dev : original.st_dev + 1;
        });
        const UndoReport report = Organizer::undo(sort.run.output, fs);
        if (sameDevice) {
            EXPECT_EQ(report, (UndoReport{4, {}, true})); // the seam really reaches the test
        } else {
            EXPECT_EQ(report, (UndoReport{3, {{"Travel/user.jpg", notOurs}}, false}));
            EXPECT_EQ(testing::readText(sort.run.output / "Travel/user.jpg"), "mine");
        }
    }
}

TEST(UndoTest, AWalkThatCannotStartFailsAndAnUnreadableFolderIsKept) {
    SortFixture sort;
    sortThree(sort);
    FaultyFileOps cannotStart;
    cannotStart.fail(Step::listFolder, EACCES, sort.run.output.string(), 0, 1);
    EXPECT_THROW(Organizer::undo(sort.run.output, cannotStart), FileSystemError);
    EXPECT_TRUE(testing::exists(sort.placed(0)));
    EXPECT_EQ(cannotStart.count(Step::removeFile), 0);

    FaultyFileOps unreadable;
    unreadable.fail(Step::listFolder, EACCES, "/Travel");
    const UndoReport report = Organizer::undo(sort.run.output, unreadable);
    EXPECT_EQ(report, (UndoReport{2, {{"Travel", notOurs}}, false}));
    EXPECT_TRUE(testing::exists(sort.placed(0)));
    EXPECT_TRUE(testing::exists(sort.run.output / Organizer::manifestFile));
}

// The last step removes the list, the record and empty folders one by one: a file that
// appears meanwhile is never swept away, the output then counts as still there, and the report
// names what kept it.
TEST(UndoTest, TheLastStepNeverDeletesRecursively) {
    SortFixture sort;
    sortThree(sort);
    const auto late = sort.run.output / "Travel/late.txt";
    FaultyFileOps fs;
    fs.before(Step::removeFile, std::string(Organizer::manifestFile),
              [&] { testing::writeText(late, "arrived late"); });
    const UndoReport report = Organizer::undo(sort.run.output, fs);
    EXPECT_EQ(report, (UndoReport{3, {{"Travel/late.txt", notOurs}}, false}));
    EXPECT_EQ(testing::readText(late), "arrived late");
    EXPECT_FALSE(testing::exists(sort.run.output / "Food & cafés"));
    sort.expectOriginalsUntouched();
}

TEST(UndoTest, AFailedRemovalEndsTheUndoAndItCanBeRepeated) {
    SortFixture sort;
    sortThree(sort);
    FaultyFileOps fs;
    fs.fail(Step::removeFile, EIO, "Food_02_c.jpg", 0, 1);
    EXPECT_THROW(Organizer::undo(sort.run.output, fs), FileSystemError);
    EXPECT_TRUE(testing::exists(sort.run.output / Organizer::manifestFile));
    EXPECT_EQ(Organizer::undo(sort.run.output).outputRemoved, true);
    sort.expectOriginalsUntouched();
}

// An undo killed at any step leaves what the next undo needs (the record is removed last), and
// the next one takes back the rest.
TEST(UndoTest, AnUndoKilledAnywhereCanBeRunAgain) {
    struct Killed {};
    struct Case {
        const char* name;
        Step step;
        std::string path;
    };
    for (const Case& c :
         {Case{"at a file", Step::removeFile, "Food_02_c.jpg"},
          Case{"at the first emptied folder", Step::removeFolder, ""},
          Case{"at the list", Step::removeFile, std::string(Organizer::oldNamesFile)},
          Case{"at the record", Step::removeFile, std::string(Organizer::manifestFile)}}) {
        SCOPED_TRACE(c.name);
        SortFixture sort;
        sortThree(sort);
        FaultyFileOps fs;
        bool killed = false;
        fs.before(c.step, c.path, [&] {
            if (!std::exchange(killed, true))
                throw Killed{};
        });
        EXPECT_THROW(Organizer::undo(sort.run.output, fs), Killed);
        ASSERT_TRUE(killed);
        EXPECT_TRUE(Organizer::undo(sort.run.output).outputRemoved);
        EXPECT_FALSE(testing::exists(sort.run.output));
        sort.expectOriginalsUntouched();
    }
}

// Two undos of one folder at once: whatever the other one removes first (a file, the list and
// the record, the folder itself) is no failure, and the report says the sort was taken back.
TEST(UndoTest, WhatAnotherUndoRemovedMeanwhileIsNoFailure) {
    struct Case {
        const char* name;
        Step step;
        std::string path;
        std::function<void(const SortFixture&)> other;
    };
    const auto removeOutput = [](const SortFixture& sort) {
        std::error_code error; // only once it is empty, as the other undo's rmdir
        std::filesystem::remove(sort.run.output, error);
    };
    for (const Case& c : {
             Case{"a file", Step::removeFile, "Food_01_b.jpg",
                  [](const SortFixture& sort) {
                      std::filesystem::remove(sort.placed(1));
                  }},
             Case{"a file, after the walk", Step::status, "Food_01_b.jpg",
                  [](const SortFixture& sort) {
                      std::filesystem::remove(sort.placed(1));
                  }},
             Case{"the list and the record", Step::removeFile, std::string(Organizer::oldNamesFile),
                  [](const SortFixture& sort) {
                      std::filesystem::remove(sort.run.output / Organizer::oldNamesFile);
                      std::filesystem::remove(sort.run.output / Organizer::manifestFile);
                  }},
             Case{"the folder", Step::removeFolder, "", removeOutput},
         }) {
        SCOPED_TRACE(c.name);
        SortFixture sort;
        sortThree(sort);
        FaultyFileOps fs;
        fs.before(c.step, c.path, [&] { c.other(sort); });
        const UndoReport report = Organizer::undo(sort.run.output, fs);
        EXPECT_TRUE(report.kept.empty());
        EXPECT_TRUE(report.outputRemoved);
        EXPECT_FALSE(testing::exists(sort.run.output));
        sort.expectOriginalsUntouched();
    }
}

TEST(UndoTest, RemoveEmptyFoldersGoesDeepestFirstAndKeepsTheFolder) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "a/b/c");
    std::filesystem::create_directories(dir / ".hidden/x");
    testing::writeText(dir / "keep/file", "x");
    std::filesystem::create_directories(dir / "Deck.key/empty inside a package");
    Organizer::removeEmptyFolders(dir.path());
    EXPECT_TRUE(testing::exists(dir.path()));
    EXPECT_FALSE(testing::exists(dir / "a"));
    EXPECT_FALSE(testing::exists(dir / ".hidden"));
    EXPECT_TRUE(testing::exists(dir / "keep/file"));
    EXPECT_TRUE(testing::exists(dir / "Deck.key/empty inside a package"));
}

} // namespace
} // namespace quorrel
