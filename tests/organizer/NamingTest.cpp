#include "organizer/Naming.h"
#include "organizer/FaultyFileOps.h"
#include "organizer/RunRecord.h"
#include "organizer/SortFixture.h"
#include "organizer/TreeHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>

namespace quorrel {
namespace {

using testing::at;
using testing::FaultyFileOps;
using testing::Step;
using testing::TempDir;

SortedFile entry(std::int64_t id, std::string original, Category category,
                 std::vector<std::string> words = {}, const char* date = "2024-05-01T10:00:00Z") {
    return SortedFile(id, std::move(original), 1, MediaKind::photo, at(date), std::move(category),
                      std::move(words));
}

std::vector<std::string> paths(const std::vector<SortedFile>& files) {
    std::vector<std::string> out;
    for (const auto& file : files)
        out.push_back(file.relativePath);
    return out;
}

TEST(NamingTest, FileNameTable) {
    struct Case {
        const char* prefix;
        std::int64_t number;
        int width;
        std::vector<std::string> words;
        const char* fallback;
        const char* ext;
        const char* expected;
    };
    const Case cases[] = {
        {"Travel", 7, 2, {"beach", "sunset"}, "IMG_1", "JPG", "Travel_07_beach-sunset.jpg"},
        {"Travel", 7, 3, {"beach"}, "x", "heic", "Travel_007_beach.heic"},
        {"Travel", 1000, 3, {"beach"}, "x", "", "Travel_1000_beach"},
        {"Food", 1, 2, {}, "IMG_1234 copy", "png", "Food_01_img-1234-copy.png"},
        {"Food", 1, 2, {}, "one two three four five", "png", "Food_01_one-two-three-four.png"},
        {"Food", 1, 2, {"a", "b", "c", "d", "e", "f", "g"}, "x", "png", "Food_01_b-c-d-e-f-g.png"},
        {"Doc", 2, 2, {}, "!!!", "PDF", "Doc_02_file.pdf"},
        {"Doc", 2, 2, {}, "日本の旅", "ÉPUB", "Doc_02_file.épub"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Organizer::fileName(c.prefix, c.number, c.width, c.words, c.fallback, c.ext),
                  c.expected);
}

TEST(NamingTest, SplitNameTable) {
    const std::vector<std::array<const char*, 3>> cases = {
        {"a.jpg", "a", "jpg"},  {"a.tar.gz", "a.tar", "gz"}, {".hidden", ".hidden", ""},
        {"noext", "noext", ""}, {"trail.", "trail.", ""},    {".a.b", ".a", "b"},
    };
    for (const auto& [name, stem, ext] : cases) {
        const auto parts = Organizer::splitName(name);
        EXPECT_EQ(parts.stem, stem) << name;
        EXPECT_EQ(parts.ext, ext) << name;
    }
}

// Every name fits in one folder entry: cut at a character boundary before its extension and
// its copy suffix, so the file can still be placed.
TEST(NamingTest, LongNamesAreCutToFitAFolderEntry) {
    const std::string word(300, 'a');
    const std::string long255 = std::string(251, 'b') + ".jpg";
    std::string notUtf8(200, '\xff'); // each byte grows to three when made valid
    notUtf8 += ".png";
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "é";
    accents += ".txt";

    std::vector<SortedFile> kept = {entry(0, "/s/" + long255, Category::theme(Theme::travel)),
                                    entry(1, "/t/" + long255, Category::theme(Theme::travel)),
                                    entry(2, "/s/" + notUtf8, Category::theme(Theme::travel)),
                                    entry(3, "/s/" + accents, Category::theme(Theme::travel))};
    Organizer::assignNames(kept, true);
    std::vector<SortedFile> renamed = {
        entry(0, "/s/x.JPG", Category::theme(Theme::travel), {word}),
        entry(1, "/s/y.JPG", Category::theme(Theme::travel), {word})};
    Organizer::assignNames(renamed, false);

    struct Case {
        std::string name;
        std::string starts;
        std::string ends;
    };
    const Case cases[] = {
        {kept[0].newName(), "bbb", std::string(247, 'b') + "b.jpg"},
        {kept[1].newName(), "bbb", "b 2.jpg"},
        {kept[2].newName(), "\uFFFD", "\uFFFD.png"},
        {kept[3].newName(), "é", "é.txt"},
        {renamed[0].newName(), "Travel_01_aaa", "a.jpg"},
        {renamed[1].newName(), "Travel_02_aaa", "a.jpg"},
        {Organizer::fileName("Travel", 1, 2, {word}, "x", ""), "Travel_01_aaa", "aaa"},
        {Organizer::uniqueName(long255, {Organizer::lowerName(long255)}), "bbb", "b 2.jpg"},
        {Organizer::fittedName("x", " 2", std::string(300, 'e')), "x 2.eee", "eee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(c.name.size(), 255u);
        EXPECT_GE(c.name.size(), 250u);
        EXPECT_TRUE(c.name.starts_with(c.starts));
        EXPECT_TRUE(c.name.ends_with(c.ends));
        EXPECT_EQ(Organizer::validName(c.name), c.name) << "cut inside a character";
    }
    EXPECT_EQ(kept[0].newName(), long255);
}

TEST(NamingTest, WidthFollowsGroupSize) {
    struct Case {
        int size;
        const char* first;
        const char* last;
    };
    for (const Case c :
         {Case{99, "Travel/Travel_01_x-1.jpg", "Travel/Travel_99_x-99.jpg"},
          Case{100, "Travel/Travel_001_x-1.jpg", "Travel/Travel_100_x-100.jpg"},
          Case{1000, "Travel/Travel_001_x-1.jpg", "Travel/Travel_1000_x-1000.jpg"}}) {
        std::vector<SortedFile> files;
        for (int i = 0; i < c.size; ++i)
            files.push_back(entry(i, "/s/x-" + std::to_string(i + 1) + ".jpg",
                                  Category::theme(Theme::travel), {"x", std::to_string(i + 1)}));
        // Later dates for later files, so the order is the id order.
        for (int i = 0; i < c.size; ++i)
            files[static_cast<std::size_t>(i)].date += std::chrono::seconds(i);
        Organizer::assignNames(files, false);
        EXPECT_EQ(files.front().relativePath, c.first) << c.size;
        EXPECT_EQ(files.back().relativePath, c.last) << c.size;
        if (c.size == 1000) {
            EXPECT_EQ(files[998].relativePath, "Travel/Travel_999_x-999.jpg");
        }
    }
}

TEST(NamingTest, OrderIsDateThenNameThenId) {
    std::vector<SortedFile> files = {
        entry(5, "/s/b.jpg", Category::theme(Theme::food), {"x"}),
        entry(4, "/s/a.jpg", Category::theme(Theme::food), {"x"}),
        entry(3, "/s/a.jpg", Category::theme(Theme::food), {"x"}),
        entry(2, "/s/c.jpg", Category::theme(Theme::food), {"x"}, "2024-04-01T00:00:00Z"),
        // Canonically equivalent names (composed and decomposed é) count as equal: the id decides.
        entry(9, "/s/\u00e9.jpg", Category::theme(Theme::food), {"y"}, "2024-06-01T00:00:00Z"),
        entry(8, "/s/e\u0301.jpg", Category::theme(Theme::food), {"y"}, "2024-06-01T00:00:00Z"),
    };
    Organizer::assignNames(files, false);
    EXPECT_EQ(paths(files), (std::vector<std::string>{
                                "Food & cafés/Food_04_x.jpg", "Food & cafés/Food_03_x.jpg",
                                "Food & cafés/Food_02_x.jpg", "Food & cafés/Food_01_x.jpg",
                                "Food & cafés/Food_06_y.jpg", "Food & cafés/Food_05_y.jpg"}));
}

TEST(NamingTest, NamesFromOwnNameAndDuplicatesFromTheirOriginal) {
    std::vector<SortedFile> files = {
        entry(0, "/s/Beach day.JPG", Category::theme(Theme::travel), {"sunny", "beach"}),
        entry(1, "/s/IMG_1 (1).JPG", Category::duplicates(), {"ignored"}),
        entry(2, "/s/%%%.png", Category::duplicates(), {"own", "words"}),
        entry(3, "/s/README", Category::files(FileGroup::other), {}),
    };
    files[1].duplicateOf = 0;
    files[2].duplicateOf = 77; // not in the run
    Organizer::assignNames(files, false);
    EXPECT_EQ(paths(files), (std::vector<std::string>{"Travel/Travel_01_sunny-beach.jpg",
                                                      "Duplicates/Duplicate_02_sunny-beach.jpg",
                                                      "Duplicates/Duplicate_01_own-words.png",
                                                      "Other files/File_01_readme"}));
}

TEST(NamingTest, KeepNamesMakesNamesUniqueWithoutCase) {
    std::vector<SortedFile> files = {
        entry(2, "/s/b/IMG.jpg", Category::theme(Theme::travel)),
        entry(1, "/s/a/img.JPG", Category::theme(Theme::travel)),
        entry(3, "/s/c/Img.jpg", Category::theme(Theme::travel)),
        entry(4, "/s/notes", Category::theme(Theme::travel)),
        entry(5, "/t/Notes", Category::theme(Theme::travel)),
    };
    Organizer::assignNames(files, true);
    EXPECT_EQ(paths(files),
              (std::vector<std::string>{"Travel/IMG 2.jpg", "Travel/img.JPG", "Travel/Img 3.jpg",
                                        "Travel/notes", "Travel/Notes 2"}));
}

// A custom folder named like a built-in one (in any letter case) lands in the same folder on a
// file system that ignores case: its files must never get the built-in one's paths.
TEST(NamingTest, CategoriesSharingAFolderNeverShareAPath) {
    for (const bool keepNames : {false, true}) {
        std::vector<SortedFile> files = {
            entry(0, "/s/a/desk.jpg", Category::custom("Work"), {"desk"}),
            entry(1, "/s/b/desk.jpg", Category::theme(Theme::work), {"desk"}),
            entry(2, "/s/c/DESK.jpg", Category::custom("work"), {"desk"}),
        };
        Organizer::assignNames(files, keepNames);
        std::set<std::string> folded;
        for (const auto& file : files)
            folded.insert(Organizer::lowerName(file.relativePath));
        EXPECT_EQ(folded.size(), 3u) << (keepNames ? "keep names" : "new names");
        // The built-in category keeps the plain name.
        EXPECT_EQ(files[1].relativePath, keepNames ? "Work/desk.jpg" : "Work/Work_01_desk.jpg");
    }
}

TEST(NamingTest, CustomFolderNamesNeverLeaveTheOutputFolder) {
    std::vector<SortedFile> files = {
        entry(0, "/s/a.jpg", Category::custom("../../etc"), {"x"}),
        entry(1, "/s/b.jpg", Category::custom("quorrel.json"), {"x"}),
    };
    Organizer::assignNames(files, true);
    for (const auto& file : files)
        EXPECT_TRUE(file.safeRelativePath()) << file.relativePath;
    EXPECT_NE(files[1].relativePath.rfind("quorrel.json/", 0), 0u);
}

// A name that is not UTF-8 is placed and recorded under a valid (lossy) form, so the record can
// always be written and names the file that is really there; the original keeps its bytes.
TEST(NamingTest, NamesThatAreNotUtf8AreMadeValid) {
    const std::string raw = "caf\xe9 \xff.JPG";
    std::vector<SortedFile> files = {entry(0, "/s/" + raw, Category::theme(Theme::food))};
    Organizer::assignNames(files, true);
    EXPECT_EQ(files[0].relativePath, "Food & cafés/caf\uFFFD \uFFFD.JPG");
    Organizer::assignNames(files, false);
    EXPECT_EQ(files[0].relativePath, "Food & cafés/Food_01_caf.jpg");

    SortRun run;
    run.output = "/o/x";
    run.files = files;
    const SortRun back = RunRecord::decode(RunRecord::encode(run));
    EXPECT_EQ(back.files[0].original.string(), "/s/" + raw);
}

TEST(NamingTest, OutputRootTakesTheNextFreeStampAndCreatesNothing) {
    TempDir home;
    const Date date = at("2024-05-01T10:00:00Z");
    const std::string stamp = Organizer::stamp(date);
    const auto root = home / "Quorrel";
    EXPECT_EQ(Organizer::outputRoot({}, date, home.path(), std::nullopt), root / stamp);
    std::filesystem::create_directories(root / stamp);
    testing::writeText(root / (stamp + " (2)"), "a file counts too");
    EXPECT_EQ(Organizer::outputRoot({home.path()}, date, home.path(), std::nullopt),
              root / (stamp + " (3)"));
    EXPECT_FALSE(testing::exists(root / (stamp + " (3)")));
    EXPECT_EQ(Organizer::outputRoot({}, date, home.path(), home / "Base"), home / "Base" / stamp);
}

TEST(NamingTest, OutputRootOnTheFirstSourcesVolumeOnlyWhenItsTopIsWritable) {
    TempDir home;
    TempDir shm(testing::otherDeviceBase()); // tmpfs mounted at /dev/shm
    const Date date = at("2024-05-01T10:00:00Z");
    const std::string stamp = Organizer::stamp(date);
    EXPECT_EQ(Organizer::outputRoot({shm.path(), home.path()}, date, home.path(), std::nullopt),
              std::filesystem::path("/dev/shm/Quorrel") / stamp);
    // Only the first source decides.
    EXPECT_EQ(Organizer::outputRoot({home.path(), shm.path()}, date, home.path(), std::nullopt),
              home / "Quorrel" / stamp);
    for (const bool readOnly : {true, false}) {
        FaultyFileOps fs;
        fs.rewriteVolume([&](VolumeStatus& v) {
            v.readOnly = readOnly;
            v.writable = !readOnly ? false : true;
        });
        EXPECT_EQ(Organizer::outputRoot({shm.path()}, date, home.path(), std::nullopt, fs),
                  home / "Quorrel" / stamp);
    }
    // A source that cannot be examined counts as lying on the home folder's device.
    EXPECT_EQ(Organizer::outputRoot({"/no/such/place"}, date, home.path(), std::nullopt),
              home / "Quorrel" / stamp);
}

TEST(NamingTest, StampIsLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(Organizer::stamp(at("2024-05-01T14:30:59Z")), "2024-05-01 14.30");
}

} // namespace
} // namespace quorrel
