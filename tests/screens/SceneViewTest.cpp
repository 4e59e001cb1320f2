#include "app/SceneController.h"
#include "scene/SceneCount.h"
#include "screens/Stage.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

// The scene view's own layers in the window: what they print, where they sit.
namespace quorrel {
namespace {

// Collects the warnings printed while it lives.
class Warnings {
public:
    Warnings() {
        s_current = this;
        m_previous = qInstallMessageHandler(&Warnings::handle);
    }
    ~Warnings() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg || !s_current)
            return;
        std::lock_guard lock(s_current->m_mutex);
        s_current->m_lines.append(message);
    }

    static inline Warnings* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

TEST(SceneView, OpeningAndClosingTheResultsPanelWarnsOfNothing) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
    auto* scene = stage.find<SceneController>("sceneController");
    auto* loader = stage.find("resultPanelLoader");
    ASSERT_TRUE(scene && loader);
    Warnings warnings;
    for (int round = 0; round < 2; ++round) {
        scene->setShowList(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stage.find("resultPanel") != nullptr; }, 2000));
        QTest::qWait(600);
        scene->setShowList(false);
        // The panel leaves with its fade, then is let go.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !loader->property("active").toBool(); }, 2000));
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// A folder name too long for the header's line ends in an ellipsis, and the sentence keeps its
// verb and its last word inside the line; a short name is shown whole.
TEST(SceneView, TheHeaderElidesALongFolderNameAndKeepsTheRestOfItsSentence) {
    struct Case {
        std::string folder;
        bool elided;
    };
    for (const Case& c : {Case{std::string(90, 'W') + " shoot", true}, Case{"Shoot", false}}) {
        Stage stage(true);
        const auto folder = std::filesystem::path(stage.home()) / c.folder;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "notes.txt") << "a line\n";
        ASSERT_TRUE(stage.show("SceneView {}", {1280, 800}));
        stage.model().session()->start(
            QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
        auto* title = stage.find("headerTitle");
        auto* name = stage.find("headerName");
        auto* noun = stage.find("headerNoun");
        ASSERT_TRUE(title && name && noun);
        QCoreApplication::processEvents();
        EXPECT_EQ(name->property("text").toString().toStdString(), c.folder);
        EXPECT_EQ(noun->property("text").toString(), " folder");
        EXPECT_EQ(name->property("truncated").toBool(), c.elided) << c.folder;
        const QPointF end = noun->mapToItem(title, {noun->width(), 0});
        EXPECT_LE(end.x(), title->width() + 0.5) << c.folder;
        EXPECT_NEAR(noun->width(), noun->implicitWidth(), 0.5);
        stage.grab(c.elided ? "header-long-name" : "header-short-name");
        // Let the sort end before the stage goes.
        QSignalSpy ended(stage.model().session(), &SortSession::sortTaskEnded);
        if (stage.model().session()->phase() == SortSession::Phase::Sorting)
            ended.wait(30000);
    }
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// A counter rolls the characters that changed, place by place from the right, and leaves the
// others still; with motion reduced nothing rolls.
TEST(SceneView, ACounterRollsOnlyTheDigitsThatChanged) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("import Quorrel.Scene\n"
                           "Column {\n"
                           "  Counter { objectName: \"moving\"; value: 1239 }\n"
                           "  Counter { objectName: \"still\"; value: 1239; animated: false } }",
                           {400, 200}));
    auto* moving = stage.find("moving");
    auto* still = stage.find("still");
    ASSERT_TRUE(moving && still);
    // Places count the characters from the right, group separators included.
    std::function<QQuickItem*(QQuickItem*, const QString&)> findIn = [&](QQuickItem* item,
                                                                         const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name))
                return found;
        return static_cast<QQuickItem*>(nullptr);
    };
    auto place = [&](QQuickItem* counter, int n) {
        return findIn(counter, QStringLiteral("counterPlace%1").arg(n));
    };
    auto rolling = [&](QQuickItem* counter, int n) {
        QQuickItem* cell = place(counter, n);
        return cell && cell->property("rolling").toBool();
    };
    QTest::qWait(50);
    for (QQuickItem* counter : {moving, still})
        counter->setProperty("value", 1240);
    // 1,239 to 1,240: the units and the tens change, the hundreds and the thousands stay.
    const int places = static_cast<int>(SceneCount::groups(1240).join("").size());
    ASSERT_GE(places, 4);
    ASSERT_TRUE(place(moving, places - 1));
    EXPECT_TRUE(rolling(moving, 0));
    EXPECT_TRUE(rolling(moving, 1));
    for (int n = 2; n < places; ++n)
        EXPECT_FALSE(rolling(moving, n)) << n;
    for (int n = 0; n < places; ++n)
        EXPECT_FALSE(rolling(still, n)) << n;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rolling(moving, 0) && !rolling(moving, 1); }, 2000));
    // Every character rests in its place, the new ones shown.
    for (int n = 0; n < places; ++n) {
        QQuickItem* cell = place(moving, n);
        ASSERT_TRUE(cell);
        EXPECT_DOUBLE_EQ(cell->property("progress").toDouble(), 1);
    }
    // What a place shows: the text of its one visible character once nothing rolls.
    auto shown = [&](QQuickItem* counter, int n) {
        QStringList texts;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText"))
                texts << item->property("text").toString();
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(place(counter, n));
        return texts.join('|');
    };
    EXPECT_EQ(shown(moving, 0), "0");
    EXPECT_EQ(shown(moving, 1), "4");
    EXPECT_EQ(shown(moving, 2), "2");
    EXPECT_EQ(shown(still, 0), "0");

    // Changes that come while places still roll: each place ends showing the last value's
    // character alone.
    for (int value : {1241, 1242, 1250, 1251, 1239}) {
        moving->setProperty("value", value);
        QTest::qWait(40);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rolling(moving, 0) && !rolling(moving, 1); }, 2000));
    EXPECT_EQ(shown(moving, 0), "9");
    EXPECT_EQ(shown(moving, 1), "3");
    EXPECT_EQ(shown(moving, 2), "2");
}

} // namespace
} // namespace quorrel
