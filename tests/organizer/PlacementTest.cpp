#include "organizer/Placement.h"
#include "organizer/FaultyFileOps.h"
#include "organizer/LoopVolume.h"
#include "organizer/RunRecord.h"
#include "organizer/SortFixture.h"
#include "platform/files/FileSystem.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace quorrel {
namespace {

using testing::FaultyFileOps;
using testing::SortFixture;
using testing::Step;
using testing::TempDir;
using LinkKind = SortedFile::LinkKind;

const Category travel = Category::theme(Theme::travel);
const Category food = Category::theme(Theme::food);

// Every entry reported as placed is really there, with its original's bytes; paths are unique.
void expectPlacedFilesMatch(const SortRun& run) {
    std::set<std::string> seen;
    for (const SortedFile& file : run.files) {
        EXPECT_TRUE(seen.insert(file.relativePath).second)
            << "two entries at " << file.relativePath;
        if (file.link == LinkKind::skipped) {
            EXPECT_EQ(file.note, std::string(Organizer::skippedNote));
            continue;
        }
        EXPECT_NE(file.link, LinkKind::pending) << file.relativePath;
        EXPECT_TRUE(FileSystem::sameContents(FileOps::real(), run.output / file.relativePath,
                                             file.original))
            << file.relativePath;
    }
}

std::string oldNames(const SortRun& run) {
    return testing::readText(run.output / Organizer::oldNamesFile);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

std::size_t entriesAtTop(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

TEST(PlacementTest, SameVolumeGivesHardLinksSharingTheInode) {
    SortFixture sort;
    sort.add("a/beach.jpg", "beach", travel, {"beach"});
    sort.add("b/cake.jpg", "cake", food, {"cake"});
    sort.add("b/more.jpg", "more", food, {"more"});
    sort.sort();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sort.run.files[i].link, LinkKind::hardLink);
        EXPECT_EQ(testing::lstatOf(sort.placed(i)).st_ino,
                  testing::lstatOf(sort.run.files[i].original).st_ino);
    }
    const auto text = lines(oldNames(sort.run));
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[0], "Quorrel — " + Organizer::stamp(sort.run.createdAt));
    EXPECT_EQ(text[1], "Nothing was moved, renamed or deleted. Each file here is a link to the "
                       "original listed on its right.");
    EXPECT_EQ(text[2], "");
    EXPECT_EQ(text[3], "Food & cafés/Food_01_cake.jpg  ←  " + sort.run.files[1].original.string());
    // No skipped file: the list ends right after the last file line.
    EXPECT_EQ(oldNames(sort.run).back(), '\n');
    EXPECT_NE(oldNames(sort.run).substr(oldNames(sort.run).size() - 2), "\n\n");

    const SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
    for (const auto& file : record.files)
        EXPECT_EQ(file.link, LinkKind::hardLink);
    EXPECT_TRUE(record.notes.empty());
    expectPlacedFilesMatch(sort.run);
    sort.expectOriginalsUntouched();
}

TEST(PlacementTest, AnotherDeviceGivesCopies) {
    SortFixture sort(testing::otherDeviceBase());
    sort.add("a.jpg", std::string(70000, 'a'), travel, {"a"});
    sort.add("b.jpg", "b", travel, {"b"});
    sort.sort();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sort.run.files[i].link, LinkKind::copy);
        EXPECT_NE(testing::lstatOf(sort.placed(i)).st_dev,
                  testing::lstatOf(sort.run.files[i].original).st_dev);
    }
    EXPECT_EQ(lines(oldNames(sort.run))[1],
              "Nothing was moved, renamed or deleted. This folder is on another disk, so each "
              "file here is a copy of the original listed on its right.");
    expectPlacedFilesMatch(sort.run);
    sort.expectOriginalsUntouched();
}

TEST(PlacementTest, ClonesWhereHardLinksCannotGoButReflinksCan) {
    testing::LoopVolume volume;
    if (!volume.mounted())
        QUORREL_SKIP_WITHOUT_FACILITY()
            << "no btrfs volume for the clone path: " << volume.reason();
    // Two subvolumes of one btrfs: hard links between them fail, clones work.
    const auto a = volume.path() / "a", b = volume.path() / "b";
    const std::string make = "btrfs subvolume create '" + a.string() + "' >/dev/null && " +
                             "btrfs subvolume create '" + b.string() + "' >/dev/null";
    if (std::system(make.c_str()) != 0)
        QUORREL_SKIP_WITHOUT_FACILITY() << "cannot create btrfs subvolumes";
    {
        SortFixture sort(a, b);
        sort.add("x.jpg", std::string(100000, 'x'), travel, {"x"});
        sort.add("Deck.key/Index.xml", "<deck/>", Category::files(FileGroup::slides), {"deck"});
        auto& deck = sort.run.files[1]; // a package, placed whole
        deck.original = sort.sources() / "Deck.key";
        deck.inode = testing::lstatOf(deck.original).st_ino;
        deck.folder = true;
        sort.sort();
        EXPECT_EQ(sort.run.files[0].link, LinkKind::clone);
        EXPECT_EQ(sort.run.files[1].link, LinkKind::clone);
        // Clones alone keep the "link" sentence.
        EXPECT_EQ(lines(oldNames(sort.run))[1].find("another disk"), std::string::npos);
        expectPlacedFilesMatch(sort.run);
        sort.expectOriginalsUntouched();
    }
}

// Long names are placed, not skipped: a renamed one-word name, a kept name that grows when made
// valid UTF-8, and two kept 255-byte names of which one gets " 2".
TEST(PlacementTest, LongNamesArePlaced) {
    for (const bool keepNames : {false, true}) {
        SCOPED_TRACE(keepNames ? "kept names" : "new names");
        SortFixture sort;
        const std::string long255 = std::string(251, 'b') + ".jpg";
        sort.add("x/" + long255, "first", travel, {std::string(300, 'a')});
        sort.add("y/" + long255, "second", travel, {std::string(300, 'a')});
        sort.add(std::string(200, '\xff') + ".png", "grows", travel);
        sort.sort(FileOps::real(), keepNames);
        for (const SortedFile& file : sort.run.files) {
            EXPECT_EQ(file.link, LinkKind::hardLink) << file.relativePath;
            EXPECT_LE(file.newName().size(), 255u);
        }
        expectPlacedFilesMatch(sort.run);
    }
}

// An original swapped for something else between the scan and its placement is skipped with a
// note: nothing from outside the sources reaches the output. A source that was already a link at
// scan time (its target's identity was scanned) is still placed.
TEST(PlacementTest, AFileSwappedAfterTheScanIsSkipped) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path& original, const fs::path& elsewhere)> swap;
        bool placed;
    };
    const Case cases[] = {
        {"a link to another file",
         [](const fs::path& original, const fs::path& elsewhere) {
             fs::remove(original);
             fs::create_symlink(elsewhere, original);
         },
         false},
        {"a link to the sorter's environment",
         [](const fs::path& original, const fs::path&) {
             fs::remove(original);
             fs::create_symlink("/proc/self/environ", original);
         },
         false},
        {"a folder",
         [](const fs::path& original, const fs::path&) {
             fs::remove(original);
             fs::create_directory(original);
         },
         false},
        {"another file",
         [](const fs::path& original, const fs::path& elsewhere) {
             fs::rename(elsewhere, original);
         },
         false},
        {"nothing (the source was a link at scan time)", [](const fs::path&, const fs::path&) {},
         true},
    };
    for (const bool otherDevice : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (otherDevice ? ", copied" : ", linked"));
            SortFixture sort(otherDevice ? testing::otherDeviceBase() : fs::temp_directory_path());
            const std::size_t kept = sort.add("kept.jpg", "kept", food, {"kept"});
            const std::size_t swapped = sort.add("a.jpg", "scanned", travel, {"a"});
            const fs::path elsewhere = sort.sources() / "elsewhere/outside.txt";
            testing::writeText(elsewhere, "outside");
            if (c.placed) {
                // The scan followed a source given as a link: its target's identity.
                fs::rename(sort.run.files[swapped].original, sort.sources() / "target.jpg");
                fs::create_symlink(sort.sources() / "target.jpg", sort.run.files[swapped].original);
            }
            FaultyFileOps ops;
            ops.before(Step::hardLink, "Travel_01", [&, done = false]() mutable {
                if (!std::exchange(done, true))
                    c.swap(sort.run.files[swapped].original, elsewhere);
            });
            sort.sort(ops);
            const SortedFile& file = sort.run.files[swapped];
            EXPECT_EQ(sort.run.files[kept].link, otherDevice ? LinkKind::copy : LinkKind::hardLink);
            if (c.placed) {
                EXPECT_EQ(file.link, otherDevice ? LinkKind::copy : LinkKind::hardLink);
                EXPECT_EQ(testing::readText(sort.placed(swapped)), "scanned");
            } else {
                EXPECT_EQ(file.link, LinkKind::skipped);
                EXPECT_EQ(file.note, std::string(Organizer::changedNote));
                EXPECT_FALSE(testing::exists(sort.placed(swapped)));
            }
        }
    }
}

// A category folder swapped for a link to an outside folder while files are placed in it: the
// rest still land in the folder the sort made, and nothing is written outside.
TEST(PlacementTest, AFolderSwappedForALinkDuringPlacementReceivesNothingOutside) {
    for (const bool otherDevice : {false, true}) {
        SCOPED_TRACE(otherDevice ? "copied" : "linked");
        SortFixture sort(otherDevice ? testing::otherDeviceBase()
                                     : std::filesystem::temp_directory_path());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            sort.add(name, name, travel, {name});
        TempDir outside;
        const auto folder = sort.run.output / "Travel";
        FaultyFileOps ops;
        int calls = 0;
        ops.before(Step::hardLink, "Travel/", [&] {
            if (++calls == 2)
                testing::swapForLink(folder, outside.path());
        });
        sort.sort(ops);
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
        auto aside = folder;
        aside += ".moved";
        for (std::size_t i = 0; i < sort.run.files.size(); ++i) {
            const SortedFile& file = sort.run.files[i];
            EXPECT_EQ(file.link, otherDevice ? LinkKind::copy : LinkKind::hardLink);
            EXPECT_EQ(testing::readText(aside / sort.placed(i).filename()),
                      file.original.filename().string());
        }
        sort.expectOriginalsUntouched();
    }
}

// A file that does not fit (nor its folder) is skipped with its note and the next one is still
// tried: a large video and small photos on a nearly full stick place every photo. The record says
// what was placed, also when the list then does not fit; a folder left empty goes again.
TEST(PlacementTest, AFileThatDoesNotFitIsSkippedAndTheRestArePlaced) {
    struct Case {
        const char* name;
        Step step;
        const char* path;
        bool listFits;
    };
    for (const Case c :
         {Case{"the file", Step::copyChunk, "Food_01_b.jpg", true},
          Case{"its folder", Step::makeFolder, "/Food &", true},
          Case{"the file, then the list", Step::copyChunk, "Food_01_b.jpg", false}}) {
        SCOPED_TRACE(c.name);
        SortFixture sort(testing::otherDeviceBase());
        sort.add("a.jpg", "a", travel, {"a"});
        sort.add("b.jpg", std::string(300000, 'b'), food, {"b"});
        sort.add("c.jpg", "c", travel, {"c"});
        FaultyFileOps fs;
        fs.fail(c.step, ENOSPC, c.path);
        if (!c.listFits)
            fs.fail(Step::write, ENOSPC, "old names.txt");
        if (c.listFits) {
            sort.sort(fs);
            const auto text = lines(oldNames(sort.run));
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text[text.size() - 2], "Not linked (left untouched):");
            EXPECT_EQ(text.back(), "  " + sort.run.files[1].original.string());
        } else {
            EXPECT_THROW(sort.sort(fs), FileSystemError);
        }
        const SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
        ASSERT_EQ(record.files.size(), 3u);
        EXPECT_EQ(record.files[0].link, LinkKind::copy);
        EXPECT_EQ(record.files[1].link, LinkKind::skipped);
        EXPECT_EQ(record.files[1].note, std::string(Organizer::skippedNote));
        EXPECT_EQ(record.files[2].link, LinkKind::copy);
        EXPECT_EQ(record.notes,
                  std::vector<std::string>{"1 file(s) could not be linked and were skipped."});
        expectPlacedFilesMatch(sort.run);
        EXPECT_FALSE(testing::exists(sort.placed(1).parent_path()));
        sort.expectOriginalsUntouched();
    }
}

// The disk fills up (no inode, or no block left) as the first file is placed: what still fits
// is placed, and the record, written into the room kept for it from the start, says so; the list
// fits into the room the first record gives back. Nothing of that room is left behind.
TEST(PlacementTest, ADiskThatFillsUpStillEndsWithATrueRecord) {
    struct Case {
        const char* name;
        bool otherDevice;
        int inodes;
        std::int64_t bytes;
        std::vector<LinkKind> links;
    };
    for (const Case& c : {Case{"no inode left",
                               false,
                               0,
                               -1,
                               {LinkKind::hardLink, LinkKind::hardLink, LinkKind::hardLink}},
                          Case{"two bytes left",
                               true,
                               -1,
                               2,
                               {LinkKind::copy, LinkKind::skipped, LinkKind::copy}}}) {
        SCOPED_TRACE(c.name);
        SortFixture sort(c.otherDevice ? testing::otherDeviceBase()
                                       : std::filesystem::temp_directory_path());
        sort.add("a.jpg", "a", travel, {"a"});
        sort.add("b.jpg", std::string(300000, 'b'), travel, {"b"});
        sort.add("c.jpg", "c", travel, {"c"});
        FaultyFileOps fs;
        bool full = false;
        fs.before(Step::hardLink, "", [&] {
            if (!std::exchange(full, true))
                fs.limitSpace(c.inodes, c.bytes);
        });
        sort.sort(fs);
        const SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
        std::vector<LinkKind> links;
        for (const SortedFile& file : record.files)
            links.push_back(file.link);
        EXPECT_EQ(links, c.links);
        expectPlacedFilesMatch(record);
        EXPECT_TRUE(testing::exists(sort.run.output / Organizer::oldNamesFile));
        EXPECT_EQ(entriesAtTop(sort.run.output), 2u);
        sort.expectOriginalsUntouched();
    }
}

// A disk without room for the record that will say what was placed takes nothing: the write
// fails before the first file, and the folder goes again.
TEST(PlacementTest, NoRoomForTheFinalRecordPlacesNothing) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.run.output = sort.outputs() / "new/2024-05-01 12.00";
    FaultyFileOps fs;
    fs.fail(Step::write, ENOSPC, "quorrel.json", 1); // the first record fits, its room does not
    try {
        sort.sort(fs);
        ADD_FAILURE() << "a disk without room for the record is an error of the sort";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOSPC);
    }
    EXPECT_EQ(fs.count(Step::hardLink), 0);
    EXPECT_FALSE(testing::exists(sort.outputs() / "new"));
}

// A write that fails before its first record exists takes back the folders it made.
TEST(PlacementTest, AFailureBeforeTheFirstRecordLeavesNothing) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    sort.run.output = sort.outputs() / "new/2024-05-01 12.00";
    FaultyFileOps fs;
    fs.fail(Step::write, ENOSPC, "quorrel.json");
    EXPECT_THROW(sort.sort(fs), FileSystemError);
    EXPECT_FALSE(testing::exists(sort.outputs() / "new"));
    EXPECT_TRUE(testing::exists(sort.outputs()));
}

// Names with line breaks and control characters take one line each in the list, escaped the way
// the terminal command prints them.
TEST(PlacementTest, OldNamesEscapeLineBreaksAndControlCharacters) {
    SortFixture sort;
    sort.add("two\nlines.jpg", "a", travel);
    sort.add("tab\there\\.jpg", "b", travel);
    sort.sort(FileOps::real(), true);
    const auto text = lines(oldNames(sort.run));
    ASSERT_EQ(text.size(), 5u);
    const std::string source = Organizer::printable(sort.sources().string());
    EXPECT_EQ(text[3], "Travel/tab\\x09here\\x5c.jpg  ←  " + source + "/tab\\x09here\\x5c.jpg");
    EXPECT_EQ(text[4], "Travel/two\\x0alines.jpg  ←  " + source + "/two\\x0alines.jpg");
}

// Folders cannot be hard-linked, so a package is copied on the originals' own disk: the list
// must not say that the folder is on another disk.
TEST(PlacementTest, OnlyCopiedPackagesKeepATrueSentence) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    const std::size_t deck =
        sort.add("Deck.key/Index.xml", "<deck/>", Category::files(FileGroup::slides), {"deck"});
    auto& file = sort.run.files[deck];
    file.original = sort.sources() / "Deck.key";
    file.inode = testing::lstatOf(file.original).st_ino;
    file.folder = true;
    sort.sort();
    if (file.link != LinkKind::copy)
        GTEST_SKIP() << "this file system clones folders";
    EXPECT_EQ(lines(oldNames(sort.run))[1],
              "Nothing was moved, renamed or deleted. Each file here is a link to the original "
              "listed on its right; each folder is a copy, as folders cannot be linked.");
}

TEST(PlacementTest, AFileThatCannotBeReadIsSkippedAndListed) {
    SortFixture sort(testing::otherDeviceBase());
    sort.add("ok.jpg", "ok", travel, {"ok"});
    sort.add("secret.jpg", "secret", travel, {"secret"});
    FaultyFileOps fs;
    fs.fail(Step::openRead, EACCES, "secret.jpg");
    sort.sort(fs);
    const SortedFile& skipped = sort.run.files[1];
    EXPECT_EQ(skipped.link, LinkKind::skipped);
    EXPECT_EQ(skipped.note, "Could not link or copy this file. It was left where it is.");
    EXPECT_FALSE(testing::exists(sort.placed(1)));
    EXPECT_EQ(sort.run.notes,
              std::vector<std::string>{"1 file(s) could not be linked and were skipped."});
    const std::string text = oldNames(sort.run);
    const std::string tail =
        "\n\nNot linked (left untouched):\n  " + skipped.original.string() + "\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(RunRecord::load(FileOps::real(), sort.run.output).files[1].link, LinkKind::skipped);
    expectPlacedFilesMatch(sort.run);
    sort.expectOriginalsUntouched();
}

TEST(PlacementTest, OldNamesAreInFileManagerOrder) {
    SortFixture sort;
    for (const char* name : {"IMG_10.JPG", "IMG_9.JPG", "img_5.jpg", "banana.jpg", "Apple.jpg"})
        sort.add(name, name, travel);
    sort.sort(FileOps::real(), true);
    const auto text = lines(oldNames(sort.run));
    std::vector<std::string> listed;
    for (std::size_t i = 3; i < text.size(); ++i)
        listed.push_back(text[i].substr(0, text[i].find("  ←  ")));
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Travel/Apple.jpg", "Travel/banana.jpg", "Travel/img_5.jpg",
                                        "Travel/IMG_9.JPG", "Travel/IMG_10.JPG"}));
    sort.expectOriginalsUntouched();
}

TEST(PlacementTest, AFolderThatCannotBeCreatedEndsTheWriteWithARecordOfPendingEntries) {
    SortFixture sort;
    sort.add("a.jpg", "a", food, {"a"});
    sort.add("b.jpg", "b", travel, {"b"});
    FaultyFileOps fs;
    fs.fail(Step::makeFolder, EACCES, "/Travel");
    EXPECT_THROW(sort.sort(fs), FileSystemError);
    const SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
    for (const auto& file : record.files)
        EXPECT_EQ(file.link, LinkKind::pending);
    EXPECT_FALSE(testing::exists(sort.run.output / Organizer::oldNamesFile));
    sort.expectOriginalsUntouched();
}

// A destination that already exists counts as placed only when it is the original itself;
// anything else there keeps its place and the file takes the next free name.
TEST(PlacementTest, ATakenDestinationIsNeverReportedAsPlaced) {
    TempDir dir;
    testing::writeText(dir / "src/a.jpg", "original");
    testing::writeText(dir / "out/a.jpg", "someone else's");
    const auto placed = Organizer::placeOne(dir / "src/a.jpg", dir / "out/a.jpg");
    EXPECT_EQ(placed.link, LinkKind::hardLink);
    EXPECT_EQ(placed.destination, dir / "out/a-2.jpg");
    EXPECT_EQ(testing::readText(dir / "out/a.jpg"), "someone else's");
    EXPECT_EQ(testing::lstatOf(dir / "out/a-2.jpg").st_ino,
              testing::lstatOf(dir / "src/a.jpg").st_ino);

    // Placing the same original again finds itself there.
    const auto again = Organizer::placeOne(dir / "src/a.jpg", dir / "out/a-2.jpg");
    EXPECT_EQ(again.link, LinkKind::hardLink);
    EXPECT_EQ(again.destination, dir / "out/a-2.jpg");

    // Also for copies, and with the keep-names form of the next name.
    TempDir other(testing::otherDeviceBase());
    testing::writeText(other / "b.jpg", "other device");
    testing::writeText(dir / "out/b.jpg", "taken");
    const auto copied =
        Organizer::placeOne(other / "b.jpg", dir / "out/b.jpg", FileOps::real(), true);
    EXPECT_EQ(copied.link, LinkKind::copy);
    EXPECT_EQ(copied.destination, dir / "out/b 2.jpg");
    EXPECT_EQ(testing::readText(dir / "out/b 2.jpg"), "other device");
}

TEST(PlacementTest, TwoEntriesWithOnePathBothLandAndTheRecordSaysWhere) {
    SortFixture sort;
    sort.add("x/a.jpg", "first", travel);
    sort.add("y/a.jpg", "second", travel);
    Organizer::assignNames(sort.run.files, true);
    sort.run.files[1].relativePath = sort.run.files[0].relativePath; // as a bad record might
    Organizer::write(sort.run);
    EXPECT_EQ(sort.run.files[0].relativePath, "Travel/a.jpg");
    EXPECT_EQ(sort.run.files[1].relativePath, "Travel/a-2.jpg");
    expectPlacedFilesMatch(sort.run);
    EXPECT_EQ(RunRecord::load(FileOps::real(), sort.run.output).files[1].relativePath,
              "Travel/a-2.jpg");
}

TEST(PlacementTest, APathOutsideTheOutputIsNeverWritten) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel);
    sort.run.files[0].relativePath = "../escaped.jpg";
    Organizer::write(sort.run);
    EXPECT_EQ(sort.run.files[0].link, LinkKind::skipped);
    EXPECT_FALSE(testing::exists(sort.run.output.parent_path() / "escaped.jpg"));
}

// A copy that fails part-way (the disk is full) leaves no truncated file that looks sorted.
TEST(PlacementTest, ACopyThatFailsPartWayIsRemovedAndSkipped) {
    struct Case {
        const char* name;
        Step step;
        int letThrough;
    };
    for (const Case c :
         {Case{"after the first chunk", Step::copyChunk, 1},
          Case{"at the first chunk", Step::copyChunk, 0}, Case{"when closing", Step::close, 0}}) {
        SCOPED_TRACE(c.name);
        SortFixture sort(testing::otherDeviceBase());
        sort.add("a.jpg", "a", travel, {"a"});
        sort.add("b.jpg", std::string(300000, 'b'), travel, {"b"});
        FaultyFileOps fs;
        fs.fail(c.step, ENOSPC, "Travel_02_b.jpg", c.letThrough);
        sort.sort(fs);
        EXPECT_EQ(sort.run.files[0].link, LinkKind::copy);
        EXPECT_EQ(sort.run.files[1].link, LinkKind::skipped);
        EXPECT_FALSE(testing::exists(sort.placed(1)));
        EXPECT_EQ(sort.run.notes.size(), 1u);
        expectPlacedFilesMatch(sort.run);
        sort.expectOriginalsUntouched();
    }
}

// Two sorts in the same minute never share a folder.
TEST(PlacementTest, AnOutputFolderThatExistsTakesTheNextNumber) {
    SortFixture first;
    first.add("a.jpg", "a", travel, {"a"});
    first.sort();
    const std::string firstRecord = testing::readText(first.run.output / Organizer::manifestFile);

    SortRun second = first.run;
    second.notes.clear();
    for (auto& file : second.files)
        file.link = LinkKind::pending;
    Organizer::write(second);
    EXPECT_EQ(second.output, first.run.output.parent_path() / "2024-05-01 12.00 (2)");
    EXPECT_EQ(testing::readText(first.run.output / Organizer::manifestFile), firstRecord);
    EXPECT_EQ(RunRecord::load(FileOps::real(), second.output).output, second.output);

    SortRun third = second;
    Organizer::write(third);
    EXPECT_EQ(third.output, first.run.output.parent_path() / "2024-05-01 12.00 (3)");
}

// The record and the list are replaced whole or not at all.
TEST(PlacementTest, RecordAndListAreWrittenAtomically) {
    SortFixture sort;
    sort.add("a.jpg", "a", travel, {"a"});
    FaultyFileOps fs;
    fs.fail(Step::write, ENOSPC, "quorrel.json", 2); // the final record, after the room for it
    EXPECT_THROW(sort.sort(fs), FileSystemError);
    const SortRun record = RunRecord::load(FileOps::real(), sort.run.output);
    EXPECT_EQ(record.files[0].link, LinkKind::pending);
    EXPECT_EQ(entriesAtTop(sort.run.output), 1u); // the first record, no temporaries

    SortFixture again;
    again.add("a.jpg", "a", travel, {"a"});
    FaultyFileOps listFails;
    listFails.fail(Step::replace, EIO, "old names.txt");
    EXPECT_THROW(again.sort(listFails), FileSystemError);
    EXPECT_FALSE(testing::exists(again.run.output / Organizer::oldNamesFile));
    EXPECT_EQ(entriesAtTop(again.run.output), 1u);
}

} // namespace
} // namespace quorrel
