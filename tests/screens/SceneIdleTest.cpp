#include "app/SceneController.h"
#include "screens/Stage.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

// The scene's window at rest draws nothing: on the drop screen and after a sort has ended, the
// frame loop stops, and the window is not drawn again until something changes. The window runs
// on its own event loop and clock here, as the application's does.
namespace quorrel {
namespace {

// The frames the window draws in `milliseconds` of its own event loop.
int framesDrawnIn(QQuickWindow* window, int milliseconds) {
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    QTest::qWait(milliseconds);
    return static_cast<int>(frames.count());
}

TEST(SceneIdle, TheDropScreenDrawsNoFrameWhileNothingMoves) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    auto* scene = stage.find<SceneController>("sceneController");
    ASSERT_TRUE(scene && scene->window());
    // The first frames draw the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene->frame() > 0; }, 5000));
    QTest::qWait(600);
    EXPECT_EQ(framesDrawnIn(scene->window(), 2000), 0);
    // A change still draws: the pointer over the window makes a frame, then the loop rests.
    const int before = scene->frame();
    QTest::mouseMove(scene->window(), QPoint(300, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene->frame() > before; }, 2000));
    QTest::qWait(800);
    EXPECT_EQ(framesDrawnIn(scene->window(), 2000), 0);
}

TEST(SceneIdle, AFinishedSortDrawsNoFrameOnceItsResultBarHasCome) {
    Stage stage(true);
    const auto folder = std::filesystem::path(stage.home()) / "Shoot";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.txt", "b.txt", "c.csv"})
        std::ofstream(folder / name) << "the words of " << name << "\n";
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    auto* scene = stage.find<SceneController>("sceneController");
    ASSERT_TRUE(scene && scene->window());
    stage.model().session()->start(
        QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene->stage() == "done"; }, 60000));
    // The result bar's entrance takes half a second.
    QTest::qWait(1000);
    EXPECT_EQ(framesDrawnIn(scene->window(), 2000), 0);
}

} // namespace
} // namespace quorrel
