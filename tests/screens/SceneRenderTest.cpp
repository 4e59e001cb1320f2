#include "app/DesktopMotion.h"
#include "app/SceneController.h"
#include "kit/Palette.h"
#include "screens/Stage.h"

#include <QQmlIncubationController>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

// The scene's views rendered without a display and probed at points taken from their own
// items; the pictures are left in the build folder (screens-*.png) for a look.
namespace quorrel {
namespace {

// Whether some pixel inside the item's rectangle is close to `want`.
bool anyNear(const QImage& image, const QQuickItem* item, QColor want, int tolerance = 24) {
    for (int y = 0; y < int(item->height()); ++y)
        for (int x = 0; x < int(item->width()); ++x)
            if (near(Stage::at(image, item, {x + 0.5, y + 0.5}), want, tolerance))
                return true;
    return false;
}

// The middle of a card's completion mark, in the card: past the title, the header's spacer and
// their gaps.
QPointF markMiddle(QQuickItem* card) {
    const auto* title = card->findChild<QQuickItem*>("cardTitle");
    return title ? title->mapToItem(card, {title->width() + 23, title->height() / 2}) : QPointF();
}

// An item anywhere below `root` by name, through items made by repeaters too.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

TEST(SceneRender, IdleSceneShowsHeaderStatsAndBackdrop) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    const QImage image = stage.grab("scene-idle");
    auto* button = stage.find("mainButton");
    auto* stats = stage.find("statsBar");
    auto* status = stage.find("statusText");
    ASSERT_TRUE(button && stats && status);
    EXPECT_EQ(status->property("text").toString(), "Ready · everything stays on this computer");
    // The stats bar spans the width less 24 on each side, centred at y 128, white inside.
    EXPECT_DOUBLE_EQ(stats->width(), 1280 - 48);
    EXPECT_NEAR(stats->mapToScene({0, stats->height() / 2}).y(), 128, 0.5);
    EXPECT_TRUE(near(Stage::at(image, stats, {stats->width() / 2, 6}), Palette::card));
    // Its first number, 0, is in the accent colour.
    auto* files = findItem(stage.find("statsBar"), "stat:files");
    ASSERT_TRUE(files);
    EXPECT_TRUE(anyNear(image, files, Palette::accent));
    // The main button is pink from the ink gradient; the backdrop's corner is near white.
    const QColor pill = Stage::at(image, button, {6, button->height() / 2});
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 170);
    EXPECT_GT(image.pixelColor(4, 796).lightness(), 220);
}

// The scene follows the desktop's animation setting while it shows.
TEST(SceneRender, TheSceneFollowsTheDesktopsReduceMotion) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    QObject* controller = stage.find<QObject>("sceneController");
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->property("reduceMotion").toBool());
    DesktopMotion& motion = DesktopMotion::instance();
    motion.apply(DesktopMotion::gnomeNamespace, DesktopMotion::gnomeKey, false);
    EXPECT_TRUE(controller->property("reduceMotion").toBool());
    motion.apply(DesktopMotion::gnomeNamespace, DesktopMotion::gnomeKey, true);
    EXPECT_FALSE(controller->property("reduceMotion").toBool());
}

// The header names the folder of a sort only while that sort runs or is shown.
TEST(SceneRender, AFailedSortLeavesTheDropSentenceInTheHeader) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    const auto home = std::filesystem::path(stage.home());
    const auto shoot = home / "Shoot";
    test::writeFile(shoot / "notes.txt", "notes");
    std::filesystem::create_directories(home / "out");
    AppModel& model = stage.model();
    model.settings()->setOutputFolder(
        QUrl::fromLocalFile(QString::fromStdString((home / "out").string())));
    model.session()->start(
        QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(shoot.string()))});
    ASSERT_EQ(model.session()->phase(), SortSession::Phase::Sorting);
    // The output folder goes away: the sort fails before anything is placed.
    std::filesystem::remove_all(home / "out");
    auto title = [&] {
        QString text;
        for (QQuickItem* part : stage.find("headerTitle")->childItems())
            text += part->property("text").toString();
        return text;
    };
    EXPECT_EQ(title(), "Sorting my Shoot folder");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return model.session()->phase() == SortSession::Phase::Drop; }, 30000));
    EXPECT_FALSE(model.session()->error().isEmpty());
    stage.grab("scene-failed");
    EXPECT_EQ(title(), "Drop a folder to sort");
}

// A click inside the panel (its title, its rows) neither closes it nor reaches what lies behind
// the panel; a click on the veil closes it, and stops there too.
TEST(SceneRender, ClicksStopAtTheResultPanel) {
    Stage stage(true);
    QQuickItem* root = stage.show("Rectangle { color: \"white\"\n"
                                  " property int behind: 0\n"
                                  " property SceneController fake: SceneController {\n"
                                  "  showList: true }\n"
                                  " Item { anchors.fill: parent\n"
                                  "  TapHandler { onTapped: parent.parent.behind++ } }\n"
                                  " ResultPanel { anchors.fill: parent; controller: parent.fake }"
                                  "}",
                                  {1280, 800});
    ASSERT_TRUE(root);
    stage.grab("scene-resultpanel-clicks");
    QObject* fake = root->property("fake").value<QObject*>();
    ASSERT_TRUE(fake);
    QWindow* window = root->window();
    // The panel's title, then a point low inside the panel's body.
    for (const QPoint point : {QPoint(200, 80), QPoint(640, 700)}) {
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        EXPECT_TRUE(fake->property("showList").toBool()) << point.x() << "," << point.y();
        EXPECT_EQ(root->property("behind").toInt(), 0) << point.x() << "," << point.y();
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 400));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fake->property("showList").toBool());
    EXPECT_EQ(root->property("behind").toInt(), 0);
}

TEST(SceneRender, CardShowsCountInAccentOnceDoneAndFlashesPink) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("import Quorrel.Scene\n"
                           "Rectangle { color: \"white\"\n"
                           "  CardView { objectName: \"done\"; x: 40; y: 40; width: 220; "
                           "height: 150; category: \"Screenshots\"; title: \"Screenshots\"; "
                           "count: 1234; doneAge: 9; doneScale: 1; flash: 0.9 }\n"
                           "  CardView { objectName: \"busy\"; x: 300; y: 40; width: 220; "
                           "height: 150; category: \"Screenshots\"; title: \"Screenshots\"; "
                           "count: 7 }\n"
                           "  CardView { objectName: \"plus\"; x: 300; y: 200; width: 220; "
                           "height: 60; category: \"Screenshots\"; title: \"Shots\"; "
                           "count: 8; plusN: 3; plusT: 0.1 } }",
                           {560, 300}));
    const QImage image = stage.grab("scene-cards");
    auto* done = stage.find("done");
    auto* busy = stage.find("busy");
    ASSERT_TRUE(done && busy);
    auto* doneCounter = done->findChild<QQuickItem*>("cardCounter");
    auto* busyCounter = busy->findChild<QQuickItem*>("cardCounter");
    ASSERT_TRUE(doneCounter && busyCounter);
    EXPECT_TRUE(anyNear(image, doneCounter, Palette::accent));
    EXPECT_FALSE(anyNear(image, busyCounter, Palette::accent, 40));
    EXPECT_TRUE(anyNear(image, busyCounter, Palette::ink));
    // The counter sits at the right end of the 30-point header row.
    const QPointF right = doneCounter->mapToItem(done, {doneCounter->width(), 0});
    EXPECT_NEAR(right.x(), 220 - 10, 1.5);
    // The flash strokes the edge pink; the resting card's edge is the line colour.
    const QColor flashEdge = Stage::at(image, done, {110, 1});
    EXPECT_GT(flashEdge.red() - flashEdge.green(), 40);
    EXPECT_TRUE(near(Stage::at(image, busy, {110, 0.5}), Palette::line, 40));
    // The "+3" bubble hangs left of the number, in the accent colour.
    auto* plus = stage.find("plus");
    ASSERT_TRUE(plus);
    auto* plusCounter = plus->findChild<QQuickItem*>("cardCounter");
    const QPointF left = plusCounter->mapToItem(plus, {0, 0});
    bool bubble = false;
    for (int x = int(left.x()) - 30; x < int(left.x()) - 4; ++x)
        for (int y = 4; y < 26; ++y)
            bubble =
                bubble || near(Stage::at(image, plus, {x + 0.5, y + 0.5}), Palette::accent, 30);
    EXPECT_TRUE(bubble);
    // The inside of a card is white.
    EXPECT_TRUE(near(Stage::at(image, busy, {110, 100}), Palette::card));
}

// A card at rest draws its panel and shadow as one picture; lifted the least bit, it draws the
// shadow and the panel as layers of their own. Both look the same, panel short enough for a
// picture of its own height or tall enough for nine slices: inside, along the edge and in the
// shadow around it.
TEST(SceneRender, ACardAtRestLooksAsItsLayersDo) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("import Quorrel.Scene\n"
                           "Rectangle { color: \"white\"\n"
                           "  CardView { objectName: \"shortRest\"; x: 40; y: 40; width: 220; "
                           "height: 60; title: \"Shots\"; count: 8 }\n"
                           "  CardView { objectName: \"shortLayers\"; x: 300; y: 40; width: 220; "
                           "height: 60; title: \"Shots\"; count: 8; lift: 0.0001 }\n"
                           "  CardView { objectName: \"tallRest\"; x: 40; y: 160; width: 220; "
                           "height: 150; title: \"Shots\"; count: 8 }\n"
                           "  CardView { objectName: \"tallLayers\"; x: 300; y: 160; width: 220; "
                           "height: 150; title: \"Shots\"; count: 8; lift: 0.0001 } }",
                           {560, 360}));
    const QImage image = stage.grab("scene-card-layers");
    for (const auto& [rest, layers] :
         {std::pair{"shortRest", "shortLayers"}, std::pair{"tallRest", "tallLayers"}}) {
        SCOPED_TRACE(rest);
        QQuickItem* restCard = stage.find(rest);
        QQuickItem* layeredCard = stage.find(layers);
        ASSERT_TRUE(restCard && layeredCard);
        QQuickItem* restPanel = restCard->findChild<QQuickItem*>("cardPanel");
        QQuickItem* layeredPanel = layeredCard->findChild<QQuickItem*>("cardPanel");
        ASSERT_TRUE(restPanel && layeredPanel);
        EXPECT_TRUE(restPanel->isVisible());
        EXPECT_FALSE(layeredPanel->isVisible());
        // Pixel by pixel over the card and the 16 points of shadow around it, less the header
        // row's texts.
        const QRectF header(8, 2, restCard->width() - 16, 28);
        int worst = 0;
        double total = 0;
        int count = 0;
        for (int y = -16; y < int(restCard->height()) + 16; ++y)
            for (int x = -16; x < int(restCard->width()) + 16; ++x) {
                if (header.contains(x + 0.5, y + 0.5))
                    continue;
                const QColor a = Stage::at(image, restCard, {x + 0.5, y + 0.5});
                const QColor b = Stage::at(image, layeredCard, {x + 0.5, y + 0.5});
                const int d =
                    std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
                worst = std::max(worst, d);
                total += d;
                ++count;
            }
        EXPECT_LE(worst, 24);
        EXPECT_LT(total / count, 1.0);
    }
}

// A card's layers and its completion mark are made in the window's spare time after the card.
// Until they are there a flashing, done card shows its resting picture and keeps the mark's room
// in its header; once made, its layers and its mark.
TEST(SceneRender, ACardShowsItsRestingPictureUntilItsLayersAreMade) {
    QQmlIncubationController held;
    Stage stage(true);
    stage.engine().setIncubationController(&held);
    ASSERT_TRUE(stage.show("import Quorrel.Scene\n"
                           "Rectangle { color: \"white\"\n"
                           "  CardView { objectName: \"card\"; x: 40; y: 40; width: 220; "
                           "height: 60; title: \"Screenshots of a long title\"; count: 8; "
                           "flash: 0.9; doneAge: 9; doneScale: 1 } }",
                           {300, 140}));
    QQuickItem* card = stage.find("card");
    ASSERT_TRUE(card);
    QQuickItem* panel = card->findChild<QQuickItem*>("cardPanel");
    QQuickItem* title = card->findChild<QQuickItem*>("cardTitle");
    ASSERT_TRUE(panel && title);
    const double titleWidth = title->width();
    QImage image = stage.grab("scene-card-unmade-layers");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(near(Stage::at(image, card, {110, 45}), Palette::card));
    EXPECT_TRUE(near(Stage::at(image, card, {110, 0.5}), Palette::line, 40));

    while (held.incubatingObjectCount() > 0)
        held.incubateFor(1000);
    image = stage.grab("scene-card-made-layers");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(near(Stage::at(image, card, {110, 45}), Palette::card));
    const QColor flashEdge = Stage::at(image, card, {110, 1});
    EXPECT_GT(flashEdge.red() - flashEdge.green(), 40);
    EXPECT_EQ(title->width(), titleWidth);
    // The mark's disc.
    EXPECT_FALSE(near(Stage::at(image, card, markMiddle(card)), Palette::card, 40));
}

// A completion mark bursts with sparkles for its first 0.9 s: halfway, they are out around the
// disc; once the burst is over, nothing is drawn around it.
TEST(SceneRender, ACompletionMarkBurstsWithSparklesAndThenRests) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("import Quorrel.Scene\n"
                           "Rectangle { color: \"white\"\n"
                           "  CardView { objectName: \"bursting\"; x: 40; y: 40; width: 220; "
                           "height: 60; title: \"Shots\"; count: 8; doneAge: 0.45; "
                           "doneScale: 1 }\n"
                           "  CardView { objectName: \"resting\"; x: 40; y: 140; width: 220; "
                           "height: 60; title: \"Shots\"; count: 8; doneAge: 9; doneScale: 1 } }",
                           {300, 240}));
    const QImage image = stage.grab("scene-mark-burst");
    for (const auto& [name, sparkles] :
         {std::pair{"bursting", true}, std::pair{"resting", false}}) {
        SCOPED_TRACE(name);
        QQuickItem* card = stage.find(name);
        ASSERT_TRUE(card);
        // The mark's disc has a radius of 7 points, the sparkles fly out to 9 halfway. The
        // counter starts 13 points right of the middle.
        const QPointF middle = markMiddle(card);
        int coloured = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 10; ++dx) {
                const double r = std::hypot(dx + 0.5, dy + 0.5);
                if (r < 8.5 || r > 12)
                    continue;
                coloured += !near(Stage::at(image, card, middle + QPointF(dx + 0.5, dy + 0.5)),
                                  Palette::card, 24);
            }
        if (sparkles)
            EXPECT_GE(coloured, 6);
        else
            EXPECT_EQ(coloured, 0);
    }
}

TEST(SceneRender, ResultBarSitsAtTheBottomCentre) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("ResultBar {}", {1280, 800}));
    const QImage image = stage.grab("scene-resultbar");
    auto* bar = stage.find("resultBar");
    auto* search = stage.find("resultSearch");
    ASSERT_TRUE(bar && search);
    const QPointF bottom = bar->mapToScene({bar->width() / 2, bar->height()});
    EXPECT_NEAR(bottom.x(), 640, 1);
    EXPECT_NEAR(bottom.y(), 800 - 22, 1);
    EXPECT_DOUBLE_EQ(search->width(), 330);
    EXPECT_TRUE(near(Stage::at(image, search, {322, 21}), Palette::paper, 6));
}

TEST(SceneRender, ResultPanelIsInsetOverAFaintVeil) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("Rectangle { color: \"white\"\n ResultPanel { anchors.fill: parent } }",
                           {1280, 800}));
    const QImage image = stage.grab("scene-resultpanel");
    auto* panel = stage.find("resultPanel");
    ASSERT_TRUE(panel);
    const QPointF topLeft = panel->mapToScene({0, 0});
    EXPECT_DOUBLE_EQ(topLeft.x(), 60);
    EXPECT_DOUBLE_EQ(topLeft.y(), 50);
    EXPECT_DOUBLE_EQ(panel->width(), 1280 - 120);
    EXPECT_DOUBLE_EQ(panel->height(), 800 - 100);
    // Outside the panel the ink veil darkens the white a little; inside the panel is white.
    const QColor veil = image.pixelColor(20, 400);
    EXPECT_LT(veil.lightness(), 250);
    EXPECT_GT(veil.lightness(), 200);
    EXPECT_TRUE(near(Stage::at(image, panel, {panel->width() / 2, 30}), Qt::white, 8));
}

// The style chosen in the settings window is the one the scene's next sort plays, without a
// restart: the window and the scene share one settings object.
TEST(SceneRender, SettingsChosenInTheWindowReachTheScene) {
    Stage stage(true);
    const auto folder = std::filesystem::path(stage.home()) / "Shoot";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "a line\n";
    ASSERT_TRUE(stage.show("Row { SceneView { width: 1280; height: 800 }\n SettingsView {} }",
                           {1800, 800}));
    auto* scene = stage.find<SceneController>("sceneController");
    auto* closeUp = stage.find<QObject>("styleCloseUp");
    ASSERT_TRUE(scene && closeUp);
    QMetaObject::invokeMethod(closeUp, "toggle");
    QMetaObject::invokeMethod(closeUp, "toggled");
    QSignalSpy ended(stage.model().session(), &SortSession::sortTaskEnded);
    stage.model().session()->start(
        QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene->stage() != "idle"; }, 30000));
    EXPECT_EQ(scene->planStyle(), SceneStyleEnum::Value::CloseUp);
}

// The pill's sentence follows the state as it changes, without waiting for a clock.
TEST(SceneRender, TheStatusSentenceFollowsTheStateAtOnce) {
    Stage stage(true);
    const auto empty = std::filesystem::path(stage.home()) / "Empty";
    std::filesystem::create_directories(empty);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    auto* status = stage.find("statusText");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->property("text").toString(), "Ready · everything stays on this computer");
    stage.model().session()->start(
        QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(empty.string()))});
    EXPECT_EQ(status->property("text").toString(), "There is nothing to sort in that folder.");
}

} // namespace
} // namespace quorrel
