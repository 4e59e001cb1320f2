/*
 * Drives the list of past sorts through a staged app: recorded sorts are listed, undone after a
 * confirmation, and compared with the sort the window is showing. Records are real files under the
 * stage's home, while the window's sort reaches the session as an Organized event. The drawn
 * confirmation and the limits on revealing a sorted file are checked through the same stage.
 */
#include "app/PastSortsState.h"
#include "kit/Palette.h"
#include "organizer/RunRecord.h"
#include "screens/Stage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// A recorded sort with no files: undoing it removes its record and its folder.
SortRun recorded(const fs::path& output, int minutesAgo) {
    // Expects output to be two levels below the home folder, as in home/Quorrel/name, so that the
    // source becomes home/Downloads and the row is titled "Downloads". The age decides the order
    // of the list, newest first.
    SortRun run;
    run.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                    std::chrono::minutes(minutesAgo);
    run.sources = {output.parent_path().parent_path() / "Downloads"};
    run.output = output;
    fs::create_directories(output);
    RunRecord::save(FileOps::real(), output, run);
    return run;
}

TEST(PastSortsState, UndoRoutesTheWindowsOwnSortThroughTheCurrentSort) {
    Stage stage(true);
    const fs::path quorrel = fs::path(stage.home()) / "Quorrel";
    const SortRun older = recorded(quorrel / "2024-06-01 09.00", 60);
    const SortRun current = recorded(quorrel / "2024-06-01 10.00", 5);
    fs::create_directory_symlink(quorrel, fs::path(stage.home()) / "link");
    // The window's sort names its folder through a link: still the same sort.
    SortRun shown = current;
    // The two paths differ as text but lead to one folder, so comparing the strings would take
    // them for different sorts and leave the window showing results that are gone.
    shown.output = fs::path(stage.home()) / "link" / "2024-06-01 10.00";
    stage.model().session()->handle(SortEvent{SortEvent::Organized{shown}});
    ASSERT_TRUE(stage.model().session()->run());

    PastSortsState sheet;
    sheet.setModel(&stage.model());
    HistoryModel& listed = *stage.model().history();
    // The records were written straight to disk, so the list has to read them before rows can be
    // counted. After an undo no such call is made here: the sheet reloads the list itself.
    listed.reload();
    ASSERT_EQ(listed.rowCount(), 2);
    EXPECT_EQ(listed.data(listed.index(0), HistoryModel::titleRole).toString(), "Downloads");

    sheet.askUndo(0);
    EXPECT_TRUE(sheet.confirming());
    EXPECT_EQ(sheet.confirmMessage().toStdString(),
              "Quorrel removes 2024-06-01 10.00 and its links. Your files stay exactly where they "
              "were.");
    sheet.cancelUndo();
    EXPECT_FALSE(sheet.confirming());
    EXPECT_TRUE(fs::exists(current.output)); // cancelling touches nothing

    // Cancelling dropped the request, so it has to be made again before confirming. Row 0 is the
    // newest sort, the one in the window.
    sheet.askUndo(0);
    sheet.confirmUndo();
    EXPECT_FALSE(fs::exists(current.output));
    EXPECT_FALSE(stage.model().session()->run()); // the window went back to waiting for folders
    EXPECT_EQ(stage.model().session()->phase(), SortSession::Phase::Drop);
    ASSERT_EQ(listed.rowCount(), 1); // reloaded at once

    // Row 0 is now the older sort, as the newer record is gone. The window is given its run back
    // so that an undo that wrongly cleared it would be noticed.
    stage.model().session()->handle(SortEvent{SortEvent::Organized{shown}}); // a window sort again
    sheet.askUndo(0);
    sheet.confirmUndo();
    EXPECT_FALSE(fs::exists(older.output));
    EXPECT_TRUE(stage.model().session()->run()); // an older sort leaves the window's results alone
    EXPECT_EQ(listed.rowCount(), 0);
    EXPECT_FALSE(stage.model().history()->undoNote().isEmpty());
}

// The undo confirmation is drawn with the kit: a white card, the title in Inter Tight, the
// undo button the pink ink pill; not the toolkit's grey dialog in the system font.
TEST(PastSortsState, TheUndoConfirmationWearsTheKit) {
    Stage stage(true);
    recorded(fs::path(stage.home()) / "Quorrel" / "2024-06-01 10.00", 5);
    QQuickItem* root = stage.show("PastSortsView {}", {600, 460});
    ASSERT_TRUE(root);
    auto* sheet = root->property("sorts").value<PastSortsState*>();
    ASSERT_TRUE(sheet);
    // The confirmation must be open before the picture is taken, otherwise its title, card and
    // button are not there to measure.
    sheet->askUndo(0);
    const QImage image = stage.grab("pastsorts-confirm");
    auto* title = stage.find<QQuickItem>("undoConfirmTitle");
    auto* card = stage.find<QQuickItem>("undoConfirmCard");
    auto* button = stage.find<QQuickItem>("undoConfirmButton");
    ASSERT_TRUE(title && card && button);
    EXPECT_EQ(title->property("font").value<QFont>().family(), "Inter Tight");
    EXPECT_TRUE(near(Stage::at(image, card, {card->width() / 2, 12}), Palette::card, 4));
    const QColor pill = Stage::at(image, button, {button->width() / 2, 5});
    // A grey has equal channels, so none can have red above 180 and green below 160; the limits
    // leave room for shading without letting a grey button pass.
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 160);
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// No folder or file is created for this run, so the choice rests on the paths alone. A path is
// shown when it stays below the output folder, and an empty one never is.
TEST(FileRowReveal, AFileOutsideTheOutputFolderIsNotShown) {
    Stage stage(true);
    SortRun run;
    run.output = fs::path(stage.home()) / "Quorrel" / "2024-06-01 10.00";
    struct Case {
        const char* relativePath;
        bool shown;
    };
    // "Food/../../x.jpg" starts inside the folder but ends one level above it, so looking only at
    // the first part would not do. An absolute path is no better: joined to the output with the
    // slash operator, it replaces the output entirely.
    const Case cases[] = {
        {"Food/Food_01_cake.jpg", true},
        {"../../.ssh/id_rsa", false},
        {"/etc/passwd", false},
        {"Food/../../x.jpg", false},
        {"", false}, // not placed yet
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SortedFile file(std::int64_t(i), "/src/x.jpg", 0, MediaKind::photo, Date{},
                        Category::theme(Theme::food), {});
        file.relativePath = cases[i].relativePath;
        run.files.push_back(file);
    }
    stage.model().session()->handle(SortEvent{SortEvent::Organized{run}});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The fake keeps every path it is given, so it is emptied for each case; otherwise the
        // first reveal would still be there when later cases expect none.
        stage.fakes().revealed.clear();
        stage.model().desktop()->revealFile(run.files[i]);
        if (cases[i].shown) {
            ASSERT_EQ(stage.fakes().revealed.size(), 1u) << cases[i].relativePath;
            EXPECT_EQ(stage.fakes().revealed[0], run.output / cases[i].relativePath);
        } else {
            EXPECT_TRUE(stage.fakes().revealed.empty()) << cases[i].relativePath;
        }
    }
}

} // namespace
} // namespace quorrel
