/*
 * Renders QML screens through a Stage, then checks item properties and pixels of the grabbed
 * picture. A test builds its Stage, shows a QML snippet at a fixed size and finds items by object
 * name; Stage::at turns a point in an item's own coordinates into a colour of the image, so the
 * probes follow the layout. An image is a snapshot: after a change to the model, a test reads live
 * properties or grabs again. Tests that start a download wait for its end signal before they
 * finish, since the installer works on after downloadModels returns.
 */
#include "app/ResultsBrowser.h"
#include "kit/Palette.h"
#include "screens/Stage.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

// Each screen rendered once without a display and probed at points computed from its own
// layout; the pictures are left in the build folder (screens-*.png) for a look.
namespace quorrel {
namespace {

TEST(Render, SetupPaneShowsTheCardAndTheDownloadButton) {
    Stage stage(false);
    // Stage(false) must leave the session in its Setup phase; the rest of the test means nothing
    // otherwise.
    ASSERT_EQ(stage.model().session()->phase(), SortSession::Phase::Setup);
    ASSERT_TRUE(stage.show("SetupPane {}", {900, 700}));
    const QImage image = stage.grab("setup");
    auto* card = stage.find("setupCard");
    auto* button = stage.find("setupButton");
    ASSERT_TRUE(card && button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(stage.find("setupProgress")->isVisible());
    EXPECT_FALSE(stage.find("setupError")->isVisible());
    EXPECT_LE(card->width(), 520);
    // The column stands in the middle of the window, as tall above as below.
    auto* column = stage.find("setupColumn");
    ASSERT_TRUE(column);
    EXPECT_NEAR(column->y(), (700 - column->height()) / 2, 1);
    // Inside the card is white; its outline is the line colour; the pill is ink gradient.
    EXPECT_TRUE(near(Stage::at(image, card, {card->width() / 2, card->height() - 6}), Qt::white));
    EXPECT_TRUE(near(Stage::at(image, card, {card->width() / 2, 0.5}), Palette::line, 40));
    // The bounds on red and green accept a range of pinks, since the exact colour depends on where
    // in the gradient the point falls.
    const QColor pill = Stage::at(image, button, {button->width() / 2, 4});
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 160);
}

// When the progress replaces the download button, the card above it stays where it was.
TEST(Render, TheSetupColumnStaysPutWhenTheDownloadStarts) {
    Stage stage(false);
    QQuickItem* root = stage.show("SetupPane {}", {900, 700});
    ASSERT_TRUE(root);
    // A frame is drawn before the position is read, so that both measurements are taken from a
    // laid-out window.
    stage.grab("setup-before");
    auto* card = stage.find("setupCard");
    ASSERT_TRUE(card);
    const double before = card->mapToScene({0, 0}).y();
    // The spy is connected before the download starts, so an early end cannot be missed.
    QSignalSpy ends(stage.model().installer(), &ModelInstaller::downloadEnded);
    // A mirror without the files: the install fails at once, without the network.
    stage.model().settings()->setModelMirror(QString::fromStdString(stage.home()));
    stage.model().installer()->downloadModels();
    ASSERT_TRUE(stage.model().installer()->downloading());
    // Rendered at once, before the download's end can be handled.
    const QImage during = root->window()->grabWindow();
    during.save(QCoreApplication::applicationDirPath() + "/screens-setup-during.png");
    EXPECT_TRUE(stage.find("setupProgress")->isVisible());
    EXPECT_NEAR(card->mapToScene({0, 0}).y(), before, 0.5);
    // Only now does the event loop run and deliver the end. Waiting for it also keeps the download
    // from outliving the stage.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends.count() == 1; }, 30000));
}

TEST(Render, StartCardShowsTheFoldersAndNoOtherDiskNoteAtHome) {
    Stage stage(true);
    ASSERT_TRUE(
        stage.show("Rectangle { color: \"white\"\n StartCard { x: 20; y: 20 } }", {460, 760}));
    const QImage image = stage.grab("start");
    auto* source = stage.find("sourceRow");
    auto* sort = stage.find("sortButton");
    ASSERT_TRUE(source && sort);
    // Paths below the home folder are shortened with a tilde, and the button names the last
    // component of the source: ~/Downloads gives Sort Downloads.
    EXPECT_EQ(stage.find("sourcePath")->property("text").toString(), "~/Downloads");
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~/Quorrel");
    EXPECT_EQ(sort->property("text").toString(), "Sort Downloads");
    EXPECT_FALSE(stage.find("otherDiskNote")->isVisible());
    // The way back to the default folder stays hidden while the default is in use; the settings
    // test further down covers the other case.
    EXPECT_FALSE(stage.find("outputDefault")->isVisible());
    EXPECT_TRUE(near(Stage::at(image, source, {source->width() - 4, source->height() / 2}),
                     Palette::paper));
    const QColor pill = Stage::at(image, sort, {sort->width() / 2, 6});
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 160);
}

TEST(Render, StartCardCastsItsShadowDownward) {
    Stage stage(true);
    ASSERT_TRUE(stage.show(
        "Rectangle { color: \"white\"\n StartCard { objectName: \"card\"; x: 20; y: 20 } }",
        {460, 800}));
    const QImage image = stage.grab("start-shadow");
    auto* card = stage.find("card");
    ASSERT_TRUE(card);
    // The lowest probe lies 75 points under the card, which itself starts at y 20, so the window
    // must reach beyond 20 + height + 75 or the probe would fall outside the image.
    ASSERT_LT(20 + card->height() + 80, 800);
    const double middle = card->width() / 2;
    // The shadow lies 6 below the card and spreads 18 either way: tinted just below the
    // card, fainter just above it, gone well clear of it.
    const QColor below = Stage::at(image, card, {middle, card->height() + 6});
    // With an offset of 6 and a spread of 18 the shadow reaches 24 points below the card but only
    // 12 above it. Six points out is therefore well inside the shadow below and close to its limit
    // above.
    const QColor above = Stage::at(image, card, {middle, -6});
    const QColor clear = Stage::at(image, card, {middle, card->height() + 75});
    EXPECT_TRUE(near(clear, Qt::white, 1));
    EXPECT_LT(below.green(), 250);
    EXPECT_GT(below.red(), below.green()); // the shadow is the accent's, not grey
    EXPECT_LT(below.green() + 3, above.green());
}

TEST(Render, FileRowThumbnailsHaveRoundedCorners) {
    Stage stage(true);
    RgbaImage red(80, 60);
    // Four bytes make a pixel: only red and alpha are written, so the picture is an opaque (230,
    // 0, 0), the colour looked for in the photo's row.
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) {
        red.pixels[i] = 230;
        red.pixels[i + 3] = 255;
    }
    SortRun run;
    run.output = stage.home() + "/Quorrel/2024-06-01 18.30";
    const Category nature = Category::theme(Theme::nature);
    for (int i = 0; i < 2; ++i) {
        SortedFile file(i, stage.home() + "/Downloads/f" + std::to_string(i), 0,
                        i == 0 ? MediaKind::photo : MediaKind::audio, Date{}, nature, {});
        file.relativePath = "Nature/Nature_" + std::to_string(i);
        // The run's files carry no picture, so the thumbnail can only come from this event. The
        // audio file is sent with a null picture to get the row without one.
        stage.model().session()->handle(SortEvent{
            SortEvent::Analyzed{file, i == 0 ? std::make_shared<const RgbaImage>(red) : nullptr}});
        run.files.push_back(file);
    }
    QQuickItem* root = stage.show("FinderPanel {}", {700, 300});
    ASSERT_TRUE(root);
    auto* browser = root->property("browser").value<ResultsBrowser*>();
    ASSERT_TRUE(browser);
    // The browser belongs to the panel and can be reached only once the panel is loaded, so the
    // source is set after show. Setting it makes the two rows.
    browser->setSource(run, {}, {nature});
    const QImage image = stage.grab("rows");
    std::vector<QQuickItem*> thumbs;
    // Both rows name their thumbnail rowThumb, so a search by name is not enough: the walk visits
    // the whole tree of visual children and keeps each match.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "rowThumb")
            thumbs.push_back(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(root);
    ASSERT_EQ(thumbs.size(), 2u);
    for (QQuickItem* thumb : thumbs) {
        // An empty source tells the audio row from the photo row, so the checks do not depend on
        // the order in which the walk met them.
        const bool photo = thumb->property("source").toString() != "";
        // One point in from the left edge but 15 down, on the straight part of the edge and clear
        // of the rounding.
        const QColor inside = Stage::at(image, thumb, {1, 15});
        // This point is cut off by any corner radius above about 2. With a radius of 4, for
        // example, it lies 3.4 * 1.41 = 4.8 from the arc's centre, outside the curve.
        const QColor corner = Stage::at(image, thumb, {0.6, 0.6});
        SCOPED_TRACE(photo ? "photo" : "audio");
        EXPECT_TRUE(photo ? near(inside, QColor(230, 0, 0)) : near(inside, QColor(0x4A2C40), 30));
        EXPECT_TRUE(near(corner, Qt::white, 8)); // the row's ground, not the picture
    }
}

// The old name's strike-through ends where its text ends, also when the name is shortened.
TEST(Render, TheStrikeThroughEndsWithTheShortenedOldName) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("Rectangle { color: \"white\"\n"
                           " FileRow { x: 10; y: 10; width: 230\n"
                           "  entry: ({ id: 1, newName: \"Nature_1.jpg\", oldName: "
                           "\"IMG_20240601_183012_holiday_by_the_lake_final_version.jpg\" }) } }",
                           {260, 70}));
    const QImage image = stage.grab("row-strike");
    auto* old = stage.find("oldName");
    auto* strike = stage.find("oldNameStrike");
    ASSERT_TRUE(old && strike);
    // For a QML Text, contentWidth is the width of the text as drawn, after shortening, while
    // width is that of the box.
    const double drawn = old->property("contentWidth").toDouble();
    // Without this the loop below could have no points to visit and the test would pass without
    // checking anything.
    ASSERT_LT(drawn, old->width() - 2); // the name is shortened, narrower than its box
    // Half a point down is the middle of the line's first row of pixels. The value is used in the
    // old name's coordinates, so the strike must stay positioned relative to that item.
    const double y = strike->y() + 0.5;
    EXPECT_FALSE(near(Stage::at(image, old, {drawn - 2, y}), Qt::white, 8));
    // From 2 points past the text to the end of the box everything must be blank; the first inked
    // point ends the test and reports its x.
    for (double x = drawn + 2; x < old->width(); x += 1)
        ASSERT_TRUE(near(Stage::at(image, old, {x, y}), Qt::white, 8)) << "ink at " << x;
}

TEST(Render, FinderPanelBuildsOnlyTheLinesOnScreen) {
    Stage stage(true);
    const std::vector<Category> folders = {Category::theme(Theme::nature),
                                           Category::theme(Theme::food)};
    SortRun run;
    run.output = stage.home() + "/Quorrel/2024-06-01 18.30";
    // Even numbers go to Nature and odd ones to Food, which gives 1500 files in each section.
    for (int i = 0; i < 3000; ++i) {
        SortedFile file(i, stage.home() + "/Downloads/IMG_" + std::to_string(i) + ".JPG", 0,
                        MediaKind::photo, Date{},
                        i % 2 ? Category::theme(Theme::food) : Category::theme(Theme::nature),
                        {"plate", "window"});
        file.relativePath = (i % 2 ? "Food/Food_" : "Nature/Nature_") + std::to_string(i) + ".jpg";
        run.files.push_back(file);
    }
    QQuickItem* root = stage.show("FinderPanel {}", {900, 600});
    ASSERT_TRUE(root);
    auto* browser = root->property("browser").value<ResultsBrowser*>();
    ASSERT_TRUE(browser);
    QCoreApplication::processEvents();
    browser->setSource(run, {}, folders);
    const QImage image = stage.grab("finder");
    auto* grid = stage.find("resultsGrid");
    ASSERT_TRUE(grid);
    // Two headers, and two files to a line: 1500 / 2 = 750 lines in each section, 1500 in both.
    EXPECT_EQ(grid->property("count").toInt(), 2 + 1500);
    // The view's contentItem is the parent of the lines it has built, so its children show how
    // many exist, whatever the count says.
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    EXPECT_LT(content->childItems().size(), 40); // virtualised: a screenful of lines
    // The first section's square wears the folder's strong colour.
    const Category first = folders.front();
    // A point inside the square of the first header, given in the grid's coordinates. It is mapped
    // to the root because the image is read directly here, without Stage::at.
    const QPointF square = grid->mapToItem(root, QPointF(2 + 5, 14 + 8));
    EXPECT_TRUE(near(image.pixelColor(int(square.x()), int(square.y())), colors(first).strong));

    auto* nothing = stage.find("nothingFound");
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->isVisible());
    // Neither the names nor the words plate and window contain this query. The message must show
    // at once, with no event processing between the two lines.
    browser->setQuery("zebra");
    EXPECT_TRUE(nothing->isVisible());
    // File 1 is in Food, so there is no Nature_1.jpg, but the query is found inside longer names
    // such as Nature_10.jpg.
    browser->setQuery("Nature_1");
    stage.grab("finder-search");
    EXPECT_FALSE(nothing->isVisible());
}

TEST(Render, PastSortsViewWithoutSorts) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("PastSortsView {}", {600, 460}));
    const QImage image = stage.grab("pastsorts");
    auto* empty = stage.find("noSorts");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), "No sorts on this computer yet.");
    EXPECT_TRUE(near(image.pixelColor(300, 440), Qt::white));
}

// A list that fits its place draws no scroll bar: the right edge of the empty list is blank.
TEST(Render, AnEmptyPastSortsListHasNoScrollBar) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("PastSortsView {}", {600, 460}));
    const QImage image = stage.grab("pastsorts-edge");
    auto* list = stage.find("pastSortsList");
    ASSERT_TRUE(list);
    // Every fourth row is sampled across the last 14 points of the list, in steps of 2, leaving
    // out 4 points at the top and bottom.
    for (double y = 4; y < list->height() - 4; y += 4)
        for (double x = list->width() - 14; x < list->width(); x += 2)
            ASSERT_TRUE(near(Stage::at(image, list, {x, y}), Qt::white, 6))
                << "a scroll bar at " << x << "," << y;
}

TEST(Render, SettingsViewShowsTheDefaultPlaceWithoutDefaultButton) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SettingsView {}", {520, 320}));
    stage.grab("settings");
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~/Quorrel");
    EXPECT_FALSE(stage.find("outputDefault")->isVisible());
    // The home folder itself is not the default output, so the button back to the default appears
    // and the path shrinks to a bare tilde.
    stage.model().settings()->setOutputFolder(
        QUrl::fromLocalFile(QString::fromStdString(stage.home())));
    EXPECT_TRUE(stage.find("outputDefault")->isVisible());
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~");
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

TEST(Render, SettingsAndStartCardShowOneAnimationStyle) {
    Stage stage(true);
    QQuickItem* root = stage.show("Row { SettingsView {}\n StartCard {} }", {960, 760});
    ASSERT_TRUE(root);
    auto* closeUp = stage.find<QObject>("styleCloseUp");
    auto* segment = stage.find<QObject>("style-closeUp");
    ASSERT_TRUE(closeUp && segment);
    EXPECT_FALSE(segment->property("chosen").toBool());
    // In Qt Quick Controls a toggle made from code does not emit toggled, which is kept for the
    // user's own action. The signal is therefore sent by hand, after the state has changed, so
    // that its handler sees the new state.
    QMetaObject::invokeMethod(closeUp, "toggle");
    QMetaObject::invokeMethod(closeUp, "toggled");
    EXPECT_TRUE(segment->property("chosen").toBool());
    // Read through a separate QSettings object, so the choice must have reached the stored
    // settings and not just the two items.
    EXPECT_EQ(QSettings("Quorrel", "Quorrel").value("animationStyle").toString(), "closeUp");
}

TEST(Render, AFailedSetupOffersToInstallFromAFolder) {
    Stage stage(false);
    const auto empty = std::filesystem::path(stage.home()) / "empty";
    std::filesystem::create_directories(empty);
    // The mirror is an existing folder with nothing in it, so the install has a place to look and
    // still fails, without the network.
    stage.model().settings()->setModelMirror(QString::fromStdString(empty.string()));
    ASSERT_TRUE(stage.show("SetupPane {}", {900, 700}));
    auto* offer = stage.find("setupFromFolder");
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->isVisible());
    // The spy counts ends over the whole test: the first failure makes it 1 and the second attempt
    // 2, hence the different bounds in the two waits.
    QSignalSpy ends(stage.model().installer(), &ModelInstaller::downloadEnded);
    stage.model().installer()->downloadModels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends.count() > 0; }, 30000));
    stage.grab("setup-failed");
    EXPECT_TRUE(stage.find("setupError")->isVisible());
    EXPECT_TRUE(offer->isVisible());
    // Below the error, inside the window.
    EXPECT_GT(offer->mapToScene({0, 0}).y(), stage.find("setupError")->mapToScene({0, 0}).y());
    EXPECT_LT(offer->mapToScene({0, offer->height()}).y(), 700);
    // The link asks for a folder and tries again from there.
    stage.fakes().chosenFolder = QUrl::fromLocalFile(QString::fromStdString(stage.home()));
    // Emitting the signal runs the handler before this call returns, so the mirror and the running
    // download can be checked without waiting.
    QMetaObject::invokeMethod(offer, "linkActivated", Q_ARG(QString, "folder"));
    EXPECT_EQ(stage.model().settings()->modelMirror().toStdString(), stage.home());
    EXPECT_TRUE(stage.model().installer()->downloading());
    // The second attempt is awaited too, so that it does not run on while the stage is taken down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends.count() > 1; }, 30000));
}

TEST(Render, SettingsViewShowsWhereModelsInstallFrom) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SettingsView {}", {640, 400}));
    stage.grab("settings-mirror");
    auto* field = stage.find<QObject>("modelMirror");
    auto* reset = stage.find("modelMirrorDefault");
    ASSERT_TRUE(field && reset);
    // An empty field stands for the default place, and the reset button has nothing to do then.
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_FALSE(reset->isVisible());
    stage.model().settings()->setModelMirror("https://models.example.org/quorrel/");
    EXPECT_EQ(field->property("text").toString(), "https://models.example.org/quorrel/");
    EXPECT_TRUE(reset->isVisible());
    // A typed address is taken when editing ends.
    field->setProperty("text", "/media/usb/models");
    // Setting the text from code does not end an edit, so the signal that Enter or a loss of focus
    // would send is emitted by hand.
    QMetaObject::invokeMethod(field, "editingFinished");
    EXPECT_EQ(stage.model().settings()->modelMirror(), "/media/usb/models");
}

} // namespace
} // namespace quorrel
