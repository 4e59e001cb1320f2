#include "engine/AudioStep.h"
#include "engine/DocumentStep.h"

#include "support/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace quorrel;
using fixtures::TempDir;
using Words = std::vector<std::string>;

namespace {

SortedFile fileAt(const std::filesystem::path& path, MediaKind kind) {
    return SortedFile(7, path, 42, kind, Date{}, Category::files(FileGroup::other), {});
}

void expectRuleLabel(const SortedFile& file, const std::string& category) {
    ASSERT_TRUE(file.label);
    EXPECT_EQ(file.label->category, category);
    EXPECT_EQ(file.label->words, file.words);
    EXPECT_EQ(file.label->source, Label::Source::rule);
    EXPECT_FALSE(file.label->raw);
    EXPECT_FALSE(file.label->modelCategory);
    EXPECT_FALSE(file.hints);
}

} // namespace

TEST(AudioStep, DurationFromRealFiles) {
    TempDir dir;
    struct Case {
        std::string name;
        double seconds;
        bool music;
    };
    for (const Case& c : {Case{"short clip.wav", 9.9, false}, Case{"long clip.wav", 10.0, true}}) {
        fixtures::writeWav(dir / c.name, 8000,
                           {std::vector<float>(static_cast<std::size_t>(8000 * c.seconds))});
        SortedFile file = fileAt(dir / c.name, MediaKind::audio);
        analyzeAudio(file, file.original);
        EXPECT_EQ(file.category, c.music ? Category::music() : Category::sounds()) << c.name;
        expectRuleLabel(file, c.music ? "Music" : "Sounds");
    }
    fixtures::writeBytes(dir / "broken.mp3", std::string(100, '\x7f'));
    SortedFile broken = fileAt(dir / "broken.mp3", MediaKind::audio);
    analyzeAudio(broken, broken.original);
    EXPECT_EQ(broken.category, Category::sounds());
    EXPECT_EQ(broken.words, Words{"broken"});

    // Replaced by a FIFO after the scan: read as a file that does not open, without blocking.
    ASSERT_EQ(::mkfifo((dir / "swapped song.mp3").c_str(), 0600), 0);
    SortedFile swapped = fileAt(dir / "swapped song.mp3", MediaKind::audio);
    analyzeAudio(swapped, swapped.original);
    EXPECT_EQ(swapped.category, Category::sounds());
    EXPECT_EQ(swapped.words, (Words{"swapped", "song"}));
}

TEST(AudioStep, WordsFromTagsOrName) {
    TempDir dir;
    const std::vector<float> twelveSeconds(8000 * 12);
    fixtures::writeWav(dir / "track01.wav", 8000, {twelveSeconds}, "Blue Moon", "Night Owls");
    fixtures::writeWav(dir / "track02.wav", 8000, {twelveSeconds}, "", "Night Owls");
    fixtures::writeWav(dir / "Rainy Afternoon.wav", 8000, {twelveSeconds});
    fixtures::writeWav(dir / "track04.wav", 8000, {twelveSeconds},
                       "one two three four five six seven eight nine", "Night Owls");
    struct Case {
        std::string name;
        Words want;
    };
    for (const Case& c : {Case{"track01.wav", {"blue", "moon", "night", "owls"}},
                          Case{"track02.wav", {"night", "owls"}},
                          Case{"Rainy Afternoon.wav", {"rainy", "afternoon"}},
                          Case{"track04.wav", {"one", "two", "three", "four", "five", "six"}}}) {
        SortedFile file = fileAt(dir / c.name, MediaKind::audio);
        analyzeAudio(file, file.original);
        EXPECT_EQ(file.words, c.want) << c.name;
        EXPECT_EQ(file.category, Category::music()) << c.name;
    }
}

TEST(AudioStep, LengthsNoFileGives) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        bool music;
    };
    for (Case c : {Case{inf, false}, Case{std::nan(""), false}, Case{9.999, false},
                   Case{10.0, true}, Case{0, false}}) {
        SortedFile file = fileAt("/music/Song Title.m4a", MediaKind::audio);
        labelAudio(file, AudioFacts{c.duration, std::nullopt, std::nullopt});
        EXPECT_EQ(file.category, c.music ? Category::music() : Category::sounds()) << c.duration;
        EXPECT_EQ(file.words, (Words{"song", "title"}));
    }
}

TEST(DocumentStep, GroupByExtensionAndReaderWords) {
    TempDir dir;
    fixtures::writePdf(dir / "Quarterly report.PDF", {"x"}, std::string("Q3 Revenue Summary"));
    fixtures::writeBytes(dir / "budget.XLSX", "not really a spreadsheet");
    fixtures::writeBytes(dir / "holiday photos.zip", "PK");
    fixtures::writeBytes(dir / "strange file.qqq", "?");
    fixtures::writeBytes(dir / "no extension", "?");
    struct Case {
        std::string name;
        FileGroup group;
        std::string title;
        Words want;
    };
    for (const Case& c :
         {Case{"Quarterly report.PDF",
               FileGroup::documents,
               "Documents",
               {"q3", "revenue", "summary"}},
          Case{"budget.XLSX", FileGroup::spreadsheets, "Spreadsheets", {"budget"}},
          Case{"holiday photos.zip", FileGroup::archives, "Archives", {"holiday", "photos"}},
          Case{"strange file.qqq", FileGroup::other, "Other files", {"strange", "file"}},
          Case{"no extension", FileGroup::other, "Other files", {"no", "extension"}}}) {
        SortedFile file = fileAt(dir / c.name, MediaKind::document);
        const Date date = file.date;
        analyzeDocument(file, file.original);
        EXPECT_EQ(file.category, Category::files(c.group)) << c.name;
        EXPECT_EQ(file.words, c.want) << c.name;
        expectRuleLabel(file, c.title);
        EXPECT_EQ(file.date, date);
    }
}
