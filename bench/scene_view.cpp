// The sort scene's drawing in a real window: the backdrop, the stats bar, 25 category cards and
// the tile canvas with 180 tiles, at 1280 x 800, for a scripted sort of 3,000 files whose clock
// steps 1/60 s per frame from the first launch until the scene has ended. Run under Xvfb with
// Mesa's software OpenGL (bench/scene_view.sh). Reports, over the frames, the main thread's
// time (scene step, bindings, scene-graph sync) and the whole frame (render thread included),
// median and 99th percentile. Targets: main thread at most 2 ms, whole frame at most 16.7 ms.

#include "SceneCards.h"
#include "scene/SceneCardModel.h"
#include "scene/SceneEngine.h"
#include "scene/SceneFakes.h"
#include "scene/SceneFrame.h"
#include "scene/SceneLayout.h"
#include "scene/TileImage.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorrel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Quorrel_ScenePlugin)

using namespace quorrel;
using Clock = std::chrono::steady_clock;

namespace {

// One shared 120-pixel picture for every tile: the canvas makes its texture once.
TileImageRef picture() {
    static const auto image = [] {
        auto tile = std::make_shared<TileImage>();
        tile->image = QImage(120, 120, QImage::Format_ARGB32_Premultiplied);
        tile->image.fill(QColor(0xE8, 0xB4, 0xC8));
        return std::shared_ptr<const TileImage>(tile);
    }();
    return image;
}

} // namespace

// The scene model on a fake clock, one step of 1/60 s per window frame.
class BenchScene : public QObject, public SceneFrame {
    Q_OBJECT
    Q_PROPERTY(int frame READ frame NOTIFY frameAdvanced)
    Q_PROPERTY(quorrel::SceneCardModel* cardModel READ cardModel CONSTANT)
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY totalsChanged)
public:
    BenchScene() {
        const std::vector<Category> cards = bench::allCards();
        for (int i = 0; i < 3000; ++i) {
            const Category& card = cards[static_cast<std::size_t>(i * 7) % cards.size()];
            MediaKind kind = card.which() == Category::Case::video   ? MediaKind::video
                             : card.which() == Category::Case::music ? MediaKind::audio
                             : card.which() == Category::Case::files ? MediaKind::document
                                                                     : MediaKind::photo;
            MediaItem item;
            item.id = i;
            item.kind = kind;
            item.url = "/in/file" + std::to_string(i) + ".jpg";
            m_items.push_back(item);
            m_analyzed.emplace_back(item.id, item.url, 0, kind, Date{}, card,
                                    std::vector<std::string>{});
            m_finals[card] += 1;
        }
        m_engine.setStyle(SceneStyle::closeUp);
        m_engine.start(m_items, {270, 480}, {1280, 800});
        for (const SceneEngine::Tile& tile : m_engine.tiles())
            m_engine.applyPicture(m_engine.generation(), tile.fileID, picture(), true);
        m_engine.enqueue(m_analyzed);
        m_scheduler.runUntil(m_engine.collectEnd() - 0.001);
        publishCards(m_clock.time);
    }

    int frame() const { return m_frame; }
    SceneCardModel* cardModel() { return &m_cards; }
    QVariantMap totals() const {
        const auto& t = m_engine.totals();
        return {{"files", t.files},
                {"videos", t.videos},
                {"photos", t.photos},
                {"folders", t.folders},
                {"duplicates", t.duplicates}};
    }

    const SceneEngine& engine() const override { return m_engine; }
    const SceneLayout& layout() const override { return m_layout; }
    double frameTime() const override { return m_clock.time; }

    bool finished() const { return m_endedAt > 0 && m_clock.time > m_endedAt + 3; }

    void step() {
        const auto begin = Clock::now();
        const double now = m_clock.time + 1.0 / 60;
        m_scheduler.runUntil(now);
        m_engine.land(now);
        m_engine.markDone(m_finals, now);
        if (m_engine.stage() == SceneEngine::Stage::sorting && m_engine.isSettled(now)) {
            m_engine.reconcile(m_finals);
            m_engine.end();
            m_endedAt = now;
        }
        const bool settled = m_engine.stage() == SceneEngine::Stage::ending ||
                             m_engine.stage() == SceneEngine::Stage::done;
        m_layout =
            SceneLayout::make({1280, 800}, static_cast<int>(m_engine.tiles().size()),
                              m_engine.cards(), m_engine.cardTiles(), settled, m_engine.plan());
        m_engine.step(m_layout, now);
        const auto modelled = Clock::now();
        publishCards(now);
        const auto published = Clock::now();
        ++m_frame;
        emit frameAdvanced();
        // As the scene controller does, the totals are announced only when they change.
        if (m_engine.totals() != m_shownTotals) {
            m_shownTotals = m_engine.totals();
            emit totalsChanged();
        }
        const auto done = Clock::now();
        modelMs = std::chrono::duration<double, std::milli>(modelled - begin).count();
        publishMs = std::chrono::duration<double, std::milli>(published - modelled).count();
        advanceMs = std::chrono::duration<double, std::milli>(done - published).count();
    }
    // The parts of the last step: the scene model, the cards' publication (with the delegates'
    // bindings it sets off) and the frame's announcement (the canvas and the stats bar).
    double modelMs = 0, publishMs = 0, advanceMs = 0;

signals:
    void frameAdvanced();
    void totalsChanged();

private:
    void publishCards(double now) {
        std::vector<SceneCardModel::Card> cards;
        for (int i = 0; i < static_cast<int>(m_engine.cards().size()); ++i)
            cards.push_back(SceneCardModel::frameOf(m_engine, m_layout, i, now, false));
        m_cards.publish(std::move(cards), now);
    }

    testing::FakeClock m_clock;
    testing::FakeScheduler m_scheduler{m_clock};
    SceneEngine m_engine{{m_clock, m_scheduler}};
    SceneLayout m_layout;
    std::vector<MediaItem> m_items;
    std::vector<SortedFile> m_analyzed;
    std::unordered_map<Category, int> m_finals;
    SceneCardModel m_cards{this};
    SceneEngine::Totals m_shownTotals;
    int m_frame = 0;
    double m_endedAt = 0;
};

namespace {

const char* sceneQml = R"(
import QtQuick
import Quorrel.Kit
import Quorrel.Scene

Item {
    width: 1280
    height: 800
    Backdrop { anchors.fill: parent }
    StatsBar { x: 24; y: 128 - height / 2; width: parent.width - 48; totals: bench.totals }
    Repeater {
        model: bench.cardModel
        delegate: CardView {
            required property bool placed
            required property rect place
            required category; required title; required count
            required glow; required wobble; required flash; required plusN; required plusT
            required doneAge; required doneScale; required appear
            visible: placed
            x: place.x; y: place.y; width: place.width; height: place.height
        }
    }
    TileCanvas { anchors.fill: parent; frameSource: bench }
}
)";

// What happened to the cards in a frame, from the card model's signals.
struct FrameEvents {
    int inserted = 0, removed = 0, changed = 0, counts = 0, places = 0, completed = 0;
    QHash<QString, bool> complete;

    void follow(SceneCardModel& cards) {
        QObject::connect(
            &cards, &SceneCardModel::rowsInserted, &cards,
            [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(
            &cards, &SceneCardModel::rowsRemoved, &cards,
            [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        QObject::connect(&cards, &SceneCardModel::dataChanged, &cards,
                         [this, &cards](const QModelIndex& from, const QModelIndex& to,
                                        const QList<int>& roles) {
                             const int rows = to.row() - from.row() + 1;
                             changed += rows;
                             if (roles.contains(SceneCardModel::countRole))
                                 counts += rows;
                             if (roles.contains(SceneCardModel::placeRole))
                                 places += rows;
                             for (int r = from.row(); r <= to.row(); ++r) {
                                 const QModelIndex at = cards.index(r);
                                 const QString key =
                                     at.data(SceneCardModel::categoryRole).toString();
                                 const bool done =
                                     at.data(SceneCardModel::doneAgeRole).toDouble() >= 0;
                                 if (done && !complete.value(key))
                                     ++completed;
                                 complete[key] = done;
                             }
                         });
    }
    void clear() { inserted = removed = changed = counts = places = completed = 0; }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    BenchScene scene;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("bench", &scene);
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1280, 800);
    // As in the application, whose window is made by the QML engine, asynchronous loaders are
    // incubated in the window's spare time between frames.
    engine.setIncubationController(window.incubationController());
    root->setParentItem(window.contentItem());

    std::vector<double> mainTimes, frameTimes;
    // QUORREL_BENCH_LOG=1 writes a line per frame to the standard error, between Qt's own
    // messages (the QML engine's garbage collections with QT_LOGGING_RULES=qt.qml.gc.*=true):
    // the frame's start on the monotonic clock (to line up with `perf record -k CLOCK_MONOTONIC`),
    // its times and what happened in it.
    FrameEvents events;
    const bool logging = qEnvironmentVariableIntValue("QUORREL_BENCH_LOG") > 0;
    if (logging)
        events.follow(*scene.cardModel());
    Clock::time_point frameStart;
    // The main thread's own work: the scene step with the bindings it sets off, then the
    // scene-graph sync, during which the main thread waits for the render thread; the render
    // thread's drawing of the previous frame is not counted.
    double stepped = 0;
    std::atomic<Clock::rep> syncBegin{0}, syncEnd{0};
    bool measuring = false;
    const int grabFrame = qEnvironmentVariableIntValue("QUORREL_BENCH_GRAB");
    // Records the frame that began at frameStart: the main thread's time and the whole frame's.
    const auto record = [&](Clock::time_point end) {
        const double sync = std::chrono::duration<double, std::milli>(
                                Clock::duration(syncEnd.load() - syncBegin.load()))
                                .count();
        mainTimes.push_back(stepped + sync);
        frameTimes.push_back(std::chrono::duration<double, std::milli>(end - frameStart).count());
        if (logging) {
            std::fprintf(stderr,
                         "frame %d at %.6f: main %.3f ms (step %.3f: model %.3f, cards %.3f, "
                         "announce %.3f; sync %.3f), whole %.3f ms, stage %d, %d cards, "
                         "%d inserted, %d removed, %d changed, %d counts, %d places, "
                         "%d complete, %d incubating\n",
                         scene.frame(),
                         std::chrono::duration<double>(frameStart.time_since_epoch()).count(),
                         mainTimes.back(), stepped, scene.modelMs, scene.publishMs, scene.advanceMs,
                         sync, frameTimes.back(), static_cast<int>(scene.engine().stage()),
                         scene.cardModel()->rowCount(), events.inserted, events.removed,
                         events.changed, events.counts, events.places, events.completed,
                         engine.incubationController()->incubatingObjectCount());
            events.clear();
        }
    };
    QObject::connect(&window, &QQuickWindow::afterAnimating, &scene, [&] {
        const auto begin = Clock::now();
        // The window rendered a frame of its own (an incubated item shown) before the last
        // frame's swap was handled: that frame is recorded now, its sync done, its whole time
        // taken up to this frame's start.
        if (measuring)
            record(begin);
        frameStart = begin;
        measuring = true;
        scene.step();
        stepped = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    });
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] { syncBegin = Clock::now().time_since_epoch().count(); }, Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [&] { syncEnd = Clock::now().time_since_epoch().count(); }, Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &scene,
        [&] {
            if (measuring) {
                measuring = false;
                record(Clock::now());
            }
            // QUORREL_BENCH_GRAB=N saves frame N as scene-view-N.png for a look.
            if (grabFrame > 0 && scene.frame() == grabFrame)
                window.grabWindow().save(QStringLiteral("scene-view-%1.png").arg(grabFrame));
            if (scene.finished())
                app.quit();
            else
                window.update();
        },
        Qt::QueuedConnection);
    window.show();
    app.exec();

    // The first frames load fonts and make textures: leave out the first 30.
    if (mainTimes.size() > 60) {
        mainTimes.erase(mainTimes.begin(), mainTimes.begin() + 30);
        frameTimes.erase(frameTimes.begin(), frameTimes.begin() + 30);
    }
    std::printf("scene view, 1280x800, %d tiles, %d cards, %zu frames (%s)\n",
                static_cast<int>(scene.engine().tiles().size()),
                static_cast<int>(scene.engine().cards().size()), mainTimes.size(),
                qPrintable(QQuickWindow::sceneGraphBackend()));
    std::printf("main thread per frame: median %.2f ms, p99 %.2f ms (target 2 ms)\n",
                percentile(mainTimes, 0.5), percentile(mainTimes, 0.99));
    std::printf("whole frame:           median %.2f ms, p99 %.2f ms (target 16.7 ms)\n",
                percentile(frameTimes, 0.5), percentile(frameTimes, 0.99));
    return 0;
}

#include "scene_view.moc"
