#include "app/SceneController.h"
#include "screens/Stage.h"

#include <QTest>
#include <gtest/gtest.h>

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
