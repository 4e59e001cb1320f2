/*
 * Checks the past sorts sheet's static functions: which way an undo is routed, and the texts of a
 * row and of its confirmation. The route test needs real folders and a symbolic link on disk,
 * because it compares different spellings of one path; the text test only builds a SortRun in
 * memory. Locales are passed in, so the expected numbers do not depend on the machine's settings.
 */
#include "app/PastSortsSheet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

TEST(PastSortsSheet, UndoRoutesByCanonicalFolder) {
    fixtures::TempDir dir;
    fs::create_directories(dir / "Quorrel/2024-06-01 18.30");
    fs::create_directories(dir / "Quorrel/2024-06-02 09.00");
    fs::create_directory_symlink(dir / "Quorrel", dir / "link");
    const fs::path listed = dir / "Quorrel/2024-06-01 18.30";
    using PastSortsSheet::UndoRoute;
    struct Case {
        const char* name;
        std::optional<fs::path> current;
        UndoRoute route;
    };
    // The folder x is never created, so the last spelling cannot be followed step by step on disk;
    // it still equals the listed folder once x/.. is folded away.
    const Case cases[] = {
        {"no current sort", std::nullopt, UndoRoute::past},
        {"same path", listed, UndoRoute::current},
        {"through a link", dir / "link/2024-06-01 18.30", UndoRoute::current},
        {"with a trailing slash and a dot", dir / "Quorrel/./2024-06-01 18.30/",
         UndoRoute::current},
        {"another sort", dir / "Quorrel/2024-06-02 09.00", UndoRoute::past},
        {"gone folders compare as written", dir / "Quorrel/x/../2024-06-01 18.30",
         UndoRoute::current},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PastSortsSheet::undoRoute(k.current, listed), k.route) << k.name;
}

TEST(PastSortsSheet, RowTexts) {
    SortRun run;
    run.output = "/home/al/Quorrel/2024-06-01 18.30";
    // Without sources the title is a fixed word; with them it is the last component of the first
    // one, so Other does not appear.
    EXPECT_EQ(PastSortsSheet::title(run).toStdString(), "Sort");
    run.sources = {"/home/al/Pictures/Beach day", "/home/al/Other"};
    EXPECT_EQ(PastSortsSheet::title(run).toStdString(), "Beach day");

    // A count above 999 is needed for a thousands separator to appear at all.
    for (int i = 0; i < 1234; ++i)
        run.files.emplace_back(i, "/x", 0, MediaKind::photo, Date{}, Category::music(),
                               std::vector<std::string>{});
    const QString detail = PastSortsSheet::detail(run, QLocale(QLocale::French));
    EXPECT_TRUE(detail.endsWith(QStringLiteral(" \u00B7 1\u00A0234 files \u00B7 2024-06-01 18.30")))
        << detail.toStdString();
    EXPECT_EQ(
        PastSortsSheet::count(1234, QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
        "1,234");

    EXPECT_EQ(PastSortsSheet::confirmMessage(run.output).toStdString(),
              "Quorrel removes 2024-06-01 18.30 and its links. Your files stay exactly where "
              "they were.");
}

} // namespace
} // namespace quorrel
