/*
 * Drives a SceneViewLogic and a SceneEngine through whole sorts in simulated time. The test writes
 * the state by hand, tells the logic what changed, and then plays frames that advance a fake clock
 * until the engine reaches the wanted stage. Results are read from the engine's stage and cards,
 * from the logic's own fields, and from the calls the fake state has recorded. Changing the state
 * alone does nothing: the logic learns of it through its change calls or in a later frame.
 */
#include "app/SceneViewLogic.h"
#include "app/AppTestSupport.h"
#include "scene/CardCategory.h"
#include "scene/SceneFakes.h"

namespace quorrel::test {

namespace {

using Stage = SceneEngine::Stage;
using Phase = SortSession::Phase;

const Category food = Category::theme(Theme::food);
const Category travel = Category::theme(Theme::travel);

// The application state as the scene sees it, set by hand.
struct FakeState final : SceneViewLogic::State {
    Phase phaseValue = Phase::Drop;
    std::vector<MediaItem> itemList;
    std::vector<SortedFile> analyzedList, refinedList;
    bool done = false;
    std::optional<SortRun> record;
    // The logic's requests are recorded here and not carried out, so a test can compare them in
    // order.
    std::vector<QList<QUrl>> starts;
    std::vector<std::pair<std::int64_t, Category>> refiles;

    Phase phase() const override { return phaseValue; }
    const std::vector<MediaItem>& items() const override { return itemList; }
    const std::vector<SortedFile>& analyzed() const override { return analyzedList; }
    const std::vector<SortedFile>& refined() const override { return refinedList; }
    bool pass1Done() const override { return done; }
    // Counts the first-pass results by the card they appear on, not by their raw category, so
    // categories that share a card are added together.
    std::unordered_map<Category, int> categoryCounts() const override {
        std::unordered_map<Category, int> counts;
        for (const auto& file : analyzedList)
            ++counts[cardCategory(file.category)];
        return counts;
    }
    const std::optional<SortRun>& run() const override { return record; }
    TileImageRef thumbnail(std::int64_t) const override { return nullptr; }
    void start(const QList<QUrl>& sources) override { starts.push_back(sources); }
    void refile(std::int64_t id, const Category& target) override {
        refiles.emplace_back(id, target);
    }
};

// The order of the members matters: the scheduler refers to the clock, the engine to both, and the
// logic to the engine and the state. Members are built from top to bottom and destroyed in
// reverse, so each one outlives those that refer to it.
struct Scene {
    testing::FakeClock clock;
    testing::FakeScheduler scheduler{clock};
    FakeState state;
    SceneEngine engine{SceneEngine::Services{clock, scheduler}};
    SceneViewLogic logic{engine, state};

    // A sort of `count` photos, half food and half travel, analysed at once.
    void sort(int count) {
        // The phase has to be set before itemsChanged, because the logic starts no scene outside a
        // running sort.
        state.phaseValue = Phase::Sorting;
        for (int i = 0; i < count; ++i) {
            MediaItem item;
            item.id = i;
            item.kind = MediaKind::photo;
            item.url = "/in/p" + std::to_string(i) + ".jpg";
            state.itemList.push_back(item);
        }
        logic.itemsChanged(count);
        for (const auto& item : state.itemList) {
            // Odd ids become food and even ones travel: with a count of 4, files 1 and 3 land on
            // food, 0 and 2 on travel.
            SortedFile file(item.id, item.url, 0, item.kind, {}, item.id % 2 ? food : travel, {});
            file.relativePath = file.category.folderName() + "/" + item.fileName();
            state.analyzedList.push_back(file);
        }
        logic.analyzedChanged(0, count);
        // No call announces this; the logic finds it when the next frames are played.
        state.done = true;
    }

    // Runs frames at 60 per second for `seconds`, as the window would.
    void play(double seconds) {
        const double end = clock.time + seconds;
        while (clock.time < end) {
            // This step moves the shared clock, which the loop condition depends on. The frame and
            // the tick then see the new time.
            scheduler.runUntil(clock.time + 1.0 / 60);
            logic.frame({1280, 800}, clock.time);
            logic.tick(clock.time);
        }
    }

    // Looks at the stage every 0.1 s, so it can return up to about that much after the change.
    // Running into the limit is not reported, so a test that depends on the stage has to compare
    // it afterwards.
    void playUntil(Stage stage, double limit = 120) {
        const double end = clock.time + limit;
        while (engine.stage() != stage && clock.time < end)
            play(0.1);
    }
};

} // namespace

class SceneViewLogicTest : public QObject {
    Q_OBJECT

private slots:
    // Two things are needed to start a scene: the sorting phase and at least one item. The first
    // call fails on the phase, the second on the count of 0, and the third meets both.
    void aSceneStartsOnlyForItemsOfARunningSort() {
        Scene scene;
        scene.state.itemList.resize(3);
        scene.logic.itemsChanged(3); // phase drop
        QCOMPARE(scene.engine.stage(), Stage::idle);
        scene.state.phaseValue = Phase::Sorting;
        scene.logic.itemsChanged(0);
        QCOMPARE(scene.engine.stage(), Stage::idle);
        scene.logic.itemsChanged(3);
        QCOMPARE(scene.engine.stage(), Stage::collecting);
    }

    void aSortEndsWithTheWaveAndIsDoneAfterIt() {
        for (bool still : {false, true}) {
            Scene scene;
            scene.logic.systemReduceMotion = still;
            scene.sort(12);
            scene.playUntil(Stage::ending);
            QCOMPARE(scene.engine.stage(), Stage::ending);
            QVERIFY(scene.engine.endStart());
            // Both this time and the later one are read up to about 0.1 s late because of
            // playUntil's steps, which is why the length below is allowed to be 0.2 s off. The
            // ending takes 4.7 s, or 0.3 s with reduced motion.
            const double ended = scene.clock.time;
            QCOMPARE(scene.logic.showsEndLine(), !still);
            scene.playUntil(Stage::done, 10);
            QCOMPARE(scene.engine.stage(), Stage::done);
            // Frames run every 1/60 s, so the stage changes within a frame of its time.
            QVERIFY(std::abs(scene.clock.time - ended - (still ? 0.3 : 4.7)) < 0.2);
            // Every file must have reached a card by the end, whichever card it is.
            int total = 0;
            for (const auto& [card, shown] : scene.engine.shown())
                total += shown;
            QCOMPARE(total, 12);
        }
    }

    void aNewSortDuringTheWaveIsNeverMarkedDoneByTheOldOne() {
        Scene scene;
        scene.sort(6);
        scene.playUntil(Stage::ending);
        // "Sort another" in the middle of the wave: the phase returns to sorting with new items.
        scene.state.itemList.clear();
        scene.state.analyzedList.clear();
        scene.state.done = false;
        // The logic is told of the drop phase before the new items arrive, so the old scene is
        // dropped first. The new items reuse the ids 0 to 3, which the old sort had as well.
        scene.logic.phaseChanged(Phase::Drop);
        scene.state.phaseValue = Phase::Sorting;
        scene.state.itemList.resize(4);
        for (int i = 0; i < 4; ++i)
            scene.state.itemList[i].id = i;
        scene.logic.itemsChanged(4);
        // Six seconds is longer than the 4.7 s wave, so an end left over from the old sort would
        // have come due by now. The new sort has no analysed files and its first pass is not done,
        // so it cannot end by itself.
        scene.play(6);
        QVERIFY(scene.engine.stage() != Stage::done);
        QVERIFY(scene.engine.stage() != Stage::ending);
    }

    // The times count from the start of the ending. The blur begins at 0.95 s, is at half its peak
    // of 8 a quarter of a second later, still holds at 2.95 s, is back to half at 4.45 s and is
    // gone at 4.7 s.
    void theEndBlurRisesHoldsAndFades_data() {
        QTest::addColumn<double>("after");
        QTest::addColumn<double>("blur");
        QTest::newRow("before") << 0.5 << 0.0;
        QTest::newRow("rising") << 0.95 + 0.25 << 4.0;
        QTest::newRow("held") << 0.95 + 2.0 << 8.0;
        QTest::newRow("fading") << 0.95 + 3.5 << 4.0;
        QTest::newRow("gone") << 4.7 << 0.0;
    }

    void theEndBlurRisesHoldsAndFades() {
        QFETCH(double, after);
        QFETCH(double, blur);
        Scene scene;
        // Before any sort there is no end start to measure from, and the blur is 0.
        QCOMPARE(scene.logic.endBlur(scene.clock.time), 0.0);
        scene.sort(4);
        scene.playUntil(Stage::ending);
        // The exact start comes from the engine. The clock may already be 0.1 s past it, far too
        // much for the 1e-9 tolerance below.
        const double start = *scene.engine.endStart();
        QVERIFY(std::abs(scene.logic.endBlur(start + after) - blur) < 1e-9);
        // The setting is read at each call: the same moment that had a blur now has none.
        scene.logic.systemReduceMotion = true;
        QCOMPARE(scene.logic.endBlur(start + after), 0.0);
    }

    void backToDropClosesThePanelAndIdlesTheScene() {
        Scene scene;
        scene.sort(4);
        scene.playUntil(Stage::done);
        scene.logic.openCard(food);
        QVERIFY(scene.logic.showList);
        QCOMPARE(scene.logic.focus, std::optional<Category>(food));
        // The state's own phase still says sorting here, so the logic has to act on the phase it
        // is passed.
        scene.logic.phaseChanged(Phase::Drop);
        QVERIFY(!scene.logic.showList);
        QVERIFY(!scene.logic.focus);
        QCOMPARE(scene.engine.stage(), Stage::idle);
    }

    void cardsTakeDroppedIdsOnlyAfterTheSort() {
        Scene scene;
        scene.sort(4);
        // While the sort runs, a drop on a card is refused and openCard leaves the panel closed.
        QVERIFY(!scene.logic.dropOnCard({"1"}, food));
        scene.logic.openCard(food);
        QVERIFY(!scene.logic.showList);
        scene.playUntil(Stage::done);
        // Unreadable texts are skipped one by one and do not spoil the rest, so "12" and "+13" are
        // refiled in that order. Neither id belongs to an item of this sort: the logic passes ids
        // on without looking them up.
        QVERIFY(
            scene.logic.dropOnCard({"12", "x", "+13", "", "1.5", "99999999999999999999"}, travel));
        QCOMPARE(scene.state.refiles,
                 (std::vector<std::pair<std::int64_t, Category>>{{12, travel}, {13, travel}}));
    }

    // A sign is allowed, but blanks and trailing letters are not. The overflow row is one more
    // than the largest 64-bit signed number. Where a text is unreadable, the id of 0 is a filler
    // that is not compared.
    void droppedTextsAreReadAsWholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("readable");
        QTest::newRow("digits") << "12" << qint64(12) << true;
        QTest::newRow("plus") << "+7" << qint64(7) << true;
        QTest::newRow("minus") << "-3" << qint64(-3) << true;
        QTest::newRow("empty") << "" << qint64(0) << false;
        QTest::newRow("sign only") << "-" << qint64(0) << false;
        QTest::newRow("blank") << " 12" << qint64(0) << false;
        QTest::newRow("letters") << "12a" << qint64(0) << false;
        QTest::newRow("overflow") << "9223372036854775808" << qint64(0) << false;
    }

    void droppedTextsAreReadAsWholeNumbers() {
        QFETCH(QString, text);
        QFETCH(qint64, id);
        QFETCH(bool, readable);
        const auto read = SceneViewLogic::fileIdFromText(text);
        QCOMPARE(read.has_value(), readable);
        if (readable)
            QCOMPARE(*read, id);
    }

    // The comment line, the blank line, the web address and the file on another host are all
    // dropped. "%20" is decoded to a space, and a file URL that names localhost counts as local
    // and keeps its host.
    void droppedUriListsKeepLocalFilesOnly() {
        const QByteArray list = "# from the file manager\r\n"
                                "file:///home/al/Shoot%201\r\n"
                                "https://example.com/x\r\n"
                                "file://otherhost/share/y\r\n"
                                "file://localhost/home/al/b\r\n"
                                "\r\n";
        QCOMPARE(SceneViewLogic::fileUrlsFromUriList(list),
                 (QList<QUrl>{QUrl::fromLocalFile("/home/al/Shoot 1"),
                              QUrl("file://localhost/home/al/b")}));
    }

    void foldersDroppedDuringASortAreRefusedButMoveTheDropPoint() {
        Scene scene;
        const QList<QUrl> folder{QUrl::fromLocalFile("/home/al/shoot")};
        scene.state.phaseValue = Phase::Sorting;
        // The refusal concerns the start alone: the drop point is stored all the same.
        QVERIFY(!scene.logic.dropFolders(folder, {300, 200}));
        QVERIFY(scene.state.starts.empty());
        QCOMPARE(scene.engine.dropPoint(), std::optional<ScenePoint>(ScenePoint{300, 200}));
        scene.state.phaseValue = Phase::Done;
        QVERIFY(scene.logic.dropFolders(folder, {10, 20}));
        // An empty drop still asks the state, which reports its own error.
        QVERIFY(!scene.logic.dropFolders({}, {10, 20}));
        QCOMPARE(scene.state.starts, (std::vector<QList<QUrl>>{folder, {}}));
    }

    void hoveringACardWaitsForTheEndAndTheClosedPanel() {
        Scene scene;
        scene.sort(4);
        scene.playUntil(Stage::ending);
        const auto rects = scene.engine.cardRects();
        // at() throws for a card that is not there, so its presence is checked first.
        QVERIFY(rects.count(food));
        const SceneRect r = rects.at(food);
        scene.logic.pointerMoved(ScenePoint{r.x + 5, r.y + 5});
        QVERIFY(!scene.logic.hoveredCard);
        scene.playUntil(Stage::done);
        // The pointer has not moved since the ending, so the hover has to come from its remembered
        // position.
        scene.logic.updateHover();
        QCOMPARE(scene.logic.hoveredCard, std::optional<Category>(food));
        scene.logic.showListChanged(true);
        QVERIFY(!scene.logic.hoveredCard);
        scene.logic.showListChanged(false);
        scene.logic.pointerMoved(std::nullopt);
        QVERIFY(!scene.logic.hoveredCard);
    }

    void aHoveredCardSpringsUpAndTheFramesRunUntilItRests() {
        for (bool still : {false, true}) {
            Scene scene;
            scene.logic.systemReduceMotion = still;
            scene.sort(4);
            scene.playUntil(Stage::done);
            scene.play(1);
            QVERIFY(!scene.logic.running());
            // Long after the frames paused, the pointer comes to rest on a card: the spring
            // starts from the next frame, not from the last one before the pause.
            scene.scheduler.runUntil(scene.clock.time + 30);
            const SceneRect r = scene.engine.cardRects().at(food);
            scene.logic.pointerMoved(ScenePoint{r.x + 5, r.y + 5});
            QVERIFY(scene.logic.running());
            scene.play(0.1);
            // After 0.1 s the spring must be visibly on its way but not there yet. With reduced
            // motion the level jumps straight to 1.
            const double level = scene.logic.hoverLevel(food);
            if (still)
                QCOMPARE(level, 1.0);
            else
                QVERIFY2(level > 0.3 && level < 0.9, qPrintable(QString::number(level)));
            scene.play(1);
            QCOMPARE(scene.logic.hoverLevel(food), 1.0);
            QCOMPARE(scene.logic.hoverLevel(travel), 0.0);
            QVERIFY(!scene.logic.running());
            scene.logic.pointerMoved(std::nullopt);
            scene.play(1);
            // A comparison with 0.0 has no tolerance in QCOMPARE, so the spring has to settle on
            // exactly 0 and not just come near it. Once settled, it must also stop asking for
            // frames.
            QCOMPARE(scene.logic.hoverLevel(food), 0.0);
            QVERIFY(!scene.logic.running());
        }
    }
};

QUORREL_APP_TEST(SceneViewLogicTest)

} // namespace quorrel::test

#include "SceneViewLogicTest.moc"
