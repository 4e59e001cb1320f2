/*
 * Checks how sorted files become the lines, sections, suggestions and search marks of the results
 * list. The static functions of ResultsBrowser and FileRow are tested on small hand-made lists;
 * the model itself is then driven through setSource, the query and the focus, and read back
 * through its roles. A query and a focus act differently: a query only dims what does not match
 * and leaves the rows in place, while a focus reduces the list to one section. No window is needed
 * here.
 */
#include "app/ResultsBrowser.h"
#include "app/FileRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrel {
namespace {

const Category food = Category::theme(Theme::food);
const Category travel = Category::theme(Theme::travel);

// Makes a photo whose old name follows from its id: 2 gives IMG_2.JPG. An empty relativePath
// stands for a file that has not been placed yet and so has no new name.
SortedFile file(std::int64_t id, Category category, std::string relativePath,
                std::vector<std::string> words = {}) {
    SortedFile f(id, "/src/IMG_" + std::to_string(id) + ".JPG", 0, MediaKind::photo, Date{},
                 std::move(category), std::move(words));
    f.relativePath = std::move(relativePath);
    return f;
}

// Keeps the group's order, so comparing the result checks the sorting as well as the membership.
std::vector<std::int64_t> ids(const ResultsBrowser::Group& group) {
    std::vector<std::int64_t> out;
    for (const SortedFile& f : group.files)
        out.push_back(f.id);
    return out;
}

TEST(ResultsBrowser, SectionsFollowFoldersFocusAndFileManagerOrder) {
    const std::vector<SortedFile> files = {
        file(1, food, "Food/Food_10_cake.jpg"), file(2, Category::sounds(), "Sounds/Sound_1.wav"),
        file(3, food, "Food/Food_2_tea.jpg"),   file(4, Category::music(), "Music/Music_1.mp3"),
        file(5, food, "Food/food_2_TEA.jpg"), // equal to 3 for the comparison: stays after it
        file(6, travel, "Travel/Travel_1.jpg"),
    };
    // Sections come in this order, not in that of the files. Sounds has no entry of its own: its
    // file must turn up under Music.
    const std::vector<Category> folders = {Category::music(), food, Category::screenshots(),
                                           travel};

    auto all = ResultsBrowser::sections(files, folders, std::nullopt);
    ASSERT_EQ(all.size(), 3u); // screenshots has no files
    EXPECT_EQ(all[0].card, Category::music());
    EXPECT_EQ(ids(all[0]), (std::vector<std::int64_t>{4, 2})); // sounds shown as music
    // Numbers inside names compare by value, so 2 comes before 10, and case is ignored. Files 3
    // and 5 are then equal and keep the order in which they were given.
    EXPECT_EQ(ids(all[1]), (std::vector<std::int64_t>{3, 5, 1}));
    EXPECT_EQ(ResultsBrowser::headerText(all[0]).toStdString(), "MUSIC & SOUNDS  \u00B7  2");
    EXPECT_EQ(ResultsBrowser::headerText(all[1]).toStdString(), "FOOD & CAF\u00C9S  \u00B7  3");

    auto focused = ResultsBrowser::sections(files, folders, travel);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(ids(focused[0]), (std::vector<std::int64_t>{6}));
    // A focus on a folder without files gives no section at all, rather than an empty one.
    EXPECT_TRUE(ResultsBrowser::sections(files, folders, Category::screenshots()).empty());
}

TEST(ResultsBrowser, SuggestionsSkipShortStopAndIgnoredWords) {
    // The words sunset and beach are in three and two files and lead the result. With and dog are
    // in three files each, photo and people in two, yet none of them may appear, so frequency
    // alone does not decide.
    const std::vector<SortedFile> files = {
        file(1, food, "", {"beach", "sunset", "with", "dog", "photo", "people", "sand"}),
        file(2, food, "", {"sunset", "beach", "dog", "background", "with", "tree"}),
        file(3, food, "", {"sunset", "cake", "over", "dark"}),
        file(4, food, "", {"with", "dog", "people", "photo"}),
    };
    EXPECT_EQ(ResultsBrowser::suggestionsOf(files),
              (QStringList{"sunset", "beach", "cake", "sand"})); // ties in text order
    EXPECT_TRUE(ResultsBrowser::suggestionsOf({}).isEmpty());
}

TEST(ResultsBrowser, MatchesNameOrWordsButLightsAndMarksOnlyTheName) {
    // The name holds img twice, at 2 and at 12, to show that only the first is marked. A mark is a
    // start and a length: Beach starts at 6 and has 5 letters.
    const SortedFile f = file(1, food, "Food/x_img_Beach_img.jpg", {"golden", "retriever"});
    struct Case {
        const char* query;
        bool matches;
        bool lit;
        FileRow::Highlight mark;
    };
    const Case cases[] = {
        {"", true, false, {}},
        {"IMG", true, true, {2, 3}}, // the first occurrence only
        {"beach", true, true, {6, 5}},
        {"RETRIEVER", true, false, {}},   // words only: a match, no light, no mark
        {"golden retr", true, false, {}}, // words joined by blanks
        {"cake", false, false, {}},
    };
    for (const Case& k : cases) {
        const QString name = FileRow::newName(f);
        EXPECT_EQ(ResultsBrowser::matches(f, k.query), k.matches) << k.query;
        EXPECT_EQ(FileRow::litByQuery(name, k.query), k.lit) << k.query;
        EXPECT_EQ(FileRow::highlight(name, k.query), k.mark) << k.query;
    }
    // Without a new name there is nothing to light, even though the old name, IMG_2.JPG, contains
    // the query.
    const SortedFile unplaced = file(2, food, "");
    EXPECT_TRUE(FileRow::newName(unplaced).isEmpty());
    EXPECT_FALSE(FileRow::litByQuery(FileRow::newName(unplaced), "img"));
    EXPECT_EQ(FileRow::oldName(unplaced).toStdString(), "IMG_2.JPG");
    EXPECT_EQ(FileRow::dragText(7).toStdString(), "7");
    EXPECT_EQ(FileRow::dragText(-3).toStdString(), "-3");
}

TEST(ResultsBrowser, MarkupKeepsTheHighlightThroughAMiddleElision) {
    const QString name = "Food_01_<cake>_and_tea.jpg";
    // The shortened name keeps the first 7 and the last 7 of 26 characters. Positions after the
    // ellipsis must be shifted: its t is character 19 of the full name.
    const QString elided = QStringLiteral("Food_01\u2026tea.jpg");
    struct Case {
        FileRow::Highlight mark;
        const char* html;
    };
    // Marks are given in positions of the full name. The mark {5, 15} covers 5 to 19, so it splits
    // into 01 before the ellipsis and the single t after it.
    const Case cases[] = {
        {{}, "Food_01\u2026tea.jpg"},
        {{0, 4}, "<span style=\"background-color:#ff0\">Food</span>_01\u2026tea.jpg"},
        {{8, 6}, "Food_01\u2026tea.jpg"}, // cut away by the elision
        {{5, 15},
         "Food_<span style=\"background-color:#ff0\">01</span>\u2026<span "
         "style=\"background-color:#ff0\">t</span>ea.jpg"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FileRow::markup(name, k.mark, elided, "#ff0").toStdString(), k.html);
    // Unshortened, the same mark is visible. The angle brackets are escaped in the markup, yet the
    // mark still counts them as one character each.
    EXPECT_EQ(FileRow::markup(name, {8, 6}, name, "#ff0").toStdString(),
              "Food_01_<span style=\"background-color:#ff0\">&lt;cake&gt;</span>_and_tea.jpg");
}

TEST(ResultsBrowser, LinesPairFilesUnderHeadersAndFollowTheQuery) {
    ResultsBrowser browser;
    std::vector<SortedFile> files;
    // Multiples of 3 go to Travel, 1000 files; the other 2000 go to Food. Only file 7 has the word
    // kitten.
    for (int i = 0; i < 3000; ++i)
        files.push_back(file(i, i % 3 ? food : travel,
                             (i % 3 ? "Food/Food_" : "Travel/Travel_") + std::to_string(i) + ".jpg",
                             {i == 7 ? "kitten" : "plate"}));
    SortRun run;
    run.files = files;
    browser.setSource(run, {}, {travel, food});
    // A header and 500 pairs for Travel, then a header and 1000 pairs for Food.
    EXPECT_EQ(browser.rowCount(), 1 + 500 + 1 + 1000);
    EXPECT_EQ(browser.data(browser.index(0), ResultsBrowser::KindRole).toString(), "header");
    EXPECT_EQ(browser.data(browser.index(0), ResultsBrowser::TitleRole).toString(),
              QStringLiteral("TRAVEL  \u00B7  1000"));
    const QVariantList pair = browser.data(browser.index(1), ResultsBrowser::FilesRole).toList();
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].toMap()["newName"].toString(), "Travel_0.jpg");
    EXPECT_EQ(pair[1].toMap()["newName"].toString(), "Travel_3.jpg");
    EXPECT_EQ(browser.suggestions(), (QStringList{"plate", "kitten"}));

    browser.chooseSuggestion("kitten");
    EXPECT_EQ(browser.query(), "kitten");
    EXPECT_EQ(browser.matchCount(), 1);
    // The first header is Travel's. The only match, file 7, is in Food, so this header is dimmed.
    EXPECT_DOUBLE_EQ(browser.data(browser.index(0), ResultsBrowser::HeaderOpacityRole).toDouble(),
                     0.4);
    EXPECT_DOUBLE_EQ(browser.file(7)["opacity"].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(browser.file(8)["opacity"].toDouble(), 0.2);
    browser.chooseSuggestion("kitten"); // the active chip clears the search
    EXPECT_TRUE(browser.query().isEmpty());

    browser.setQuery("zebra");
    EXPECT_EQ(browser.rowCount(), 1502); // nothing is removed by a search
    EXPECT_EQ(browser.nothingFound().toStdString(),
              "Nothing called \u201Czebra\u201D in this shoot.");

    // The focus is set by the category's key while the query zebra is still active: Travel's
    // header and its 500 lines remain.
    browser.setFocus(QString::fromStdString(travel.key()));
    EXPECT_EQ(browser.rowCount(), 501);
    EXPECT_EQ(browser.focusTitle().toStdString(), "Travel \u2715");
}

TEST(ResultsBrowser, WithoutARunShowsPassOneFilesInArrivalOrderAndNoSuggestions) {
    ResultsBrowser browser;
    // With no run the files come from the second argument. File 9 stays before 2, as given, and
    // the repeated word cake yields no suggestion.
    browser.setSource(std::nullopt,
                      {file(9, food, "", {"cake", "cake"}), file(2, food, "", {"cake"})}, {food});
    ASSERT_EQ(browser.groups().size(), 1u);
    EXPECT_EQ(ids(browser.groups()[0]), (std::vector<std::int64_t>{9, 2}));
    EXPECT_TRUE(browser.suggestions().isEmpty());
}

} // namespace
} // namespace quorrel
