#include "app/SceneController.h"
#include "kit/Palette.h"
#include "scene/SceneFakes.h"
#include "scene/SceneLayout.h"
#include "scene/TileImage.h"
#include "scene/TilePictures.h"
#include "scene/TilePose.h"
#include "screens/Stage.h"

#include <QAnimationDriver>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

// A small sort played through the real scene: the application state sorts a folder of six
// documents for real, the scene's model follows it on a clock the test moves, and the real
// scene view is rendered offscreen at chosen moments and probed where the layout and the tile
// canvas's rules put things. The pictures are left in the build folder (screens-sort-*.png).
namespace quorrel {
namespace {

// Qt Quick's own animations (the views' transitions) advance only with the scene's clock.
class StepAnimations : public QAnimationDriver {
public:
    void step(double seconds) {
        m_ms += static_cast<qint64>(std::lround(seconds * 1000));
        advance();
    }

    qint64 elapsed() const override { return m_ms - m_started; }

protected:
    void start() override {
        m_started = m_ms;
        QAnimationDriver::start();
    }

private:
    qint64 m_ms = 0;
    qint64 m_started = 0;
};

// Every file's tile picture is a white-framed square of a colour of its own.
constexpr std::array<QRgb, 6> colours = {0xE0306A, 0x2F8FE0, 0x33B35A,
                                         0xF0A020, 0x8A3FD0, 0x20B8B0};

QColor colourOf(std::int64_t fileID) {
    return QColor::fromRgb(colours[static_cast<std::size_t>(fileID) % colours.size()]);
}

const Category documents = Category::files(FileGroup::documents);

class SortedScene {
public:
    SortedScene() : m_stage(true) { m_animations.install(); }

    // Sorts the folder with the application state's real sort (on its threads, while the
    // scene's clock stands still), then hands the scene a picture for every tile.
    // `same` files have the same words, so that all but the first are duplicates.
    ::testing::AssertionResult sort(std::vector<std::string> same = {}) {
        const auto folder = std::filesystem::path(m_stage.home()) / "Shoot";
        std::filesystem::create_directories(folder);
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.csv", "f.csv"})
            std::ofstream(folder / name) << "the words of " << name << "\n";
        for (const std::string& name : same)
            std::ofstream(folder / name) << "the same words\n";
        if (!m_stage.show("SceneView {}", {1280, 800}))
            return ::testing::AssertionFailure() << "no scene view";
        m_scene = m_stage.find<SceneController>("sceneController");
        if (!m_scene)
            return ::testing::AssertionFailure() << "no scene controller";
        m_scene->useSeams({&m_clock, &m_scheduler, &m_pictures});
        QSignalSpy ended(m_stage.model().session(), &SortSession::sortTaskEnded);
        m_stage.model().session()->start(
            QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
        if (!ended.wait(60000) || m_stage.model().session()->phase() != SortSession::Phase::Done)
            return ::testing::AssertionFailure() << "the sort did not finish";
        if (m_pictures.requests.size() != 1)
            return ::testing::AssertionFailure() << "no pictures asked for";
        const auto& request = m_pictures.requests[0];
        for (const MediaItem& item : request.items) {
            QImage fill(request.side, request.side, QImage::Format_ARGB32_Premultiplied);
            fill.fill(colourOf(item.id));
            m_scene->engine().applyPicture(
                request.generation, item.id,
                std::make_shared<TileImage>(
                    TileImage{TilePictures::framedTile(&fill, request.side, false)}),
                true);
        }
        return ::testing::AssertionSuccess();
    }

    const SceneEngine& engine() const { return m_scene->engine(); }
    const SceneLayout& layout() const { return m_scene->layout(); }
    SceneController& scene() { return *m_scene; }
    Stage& stage() { return m_stage; }
    double now() const { return m_clock.time; }

    // Frames of at most 1/30 s up to `time`, each one rendered as the window would.
    void playUntil(double time) {
        while (m_clock.time < time) {
            const double next = std::min(time, m_clock.time + 1.0 / 30);
            const double step = next - m_clock.time;
            m_scheduler.runUntil(next);
            // Animations start from the event loop.
            QCoreApplication::processEvents();
            m_animations.step(step);
            m_scene->window()->grabWindow();
        }
    }
    // Plays frames until `done` holds (at most `limit` seconds).
    bool playUntil(const std::function<bool()>& done, double limit) {
        const double end = m_clock.time + limit;
        while (!done() && m_clock.time < end)
            playUntil(m_clock.time + 1.0 / 30);
        return done();
    }
    // The pointer moves to `p` in the window.
    void pointAt(ScenePoint p) {
        QTest::mouseMove(m_scene->window(), QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    }
    // The frame at the current time, saved for a look.
    QImage grab(const char* name) { return m_stage.grab(name); }

    // The indices of a card's tiles.
    std::vector<std::size_t> tilesOf(const Category& card) const {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < engine().tiles().size(); ++i)
            if (engine().tiles()[i].card == card)
                found.push_back(i);
        return found;
    }
    // Where the tile canvas's rules put tile `index` in the current frame.
    std::optional<TilePose::Pose> pose(std::size_t index) const {
        for (const auto& [i, pose] : TilePose::frame(engine(), layout(), now()).tiles)
            if (static_cast<std::size_t>(i) == index)
                return pose;
        return std::nullopt;
    }
    QQuickItem* card(const Category& card) { return m_stage.find(("card:" + card.key()).c_str()); }

private:
    StepAnimations m_animations;
    Stage m_stage;
    testing::FakeClock m_clock;
    testing::FakeScheduler m_scheduler{m_clock};
    testing::FakePictures m_pictures;
    SceneController* m_scene = nullptr;
};

QColor pixel(const QImage& image, ScenePoint p) {
    return image.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
}

double landing(const SceneEngine::Tile& tile) {
    return tile.leave->start + tile.leave->duration;
}

TEST(SceneSortRender, TilesFlyLandAndAreCountedThenTheResultBarComes) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    const SceneEngine& engine = sorted.engine();
    ASSERT_EQ(engine.tiles().size(), 6u);

    // A Documents tile halfway through its flight, once the sheen of the first launch has
    // crossed the blob: drawn in its own colour where the canvas's rules put it, not yet in
    // its slot.
    auto midFlight = [](const SceneEngine::Tile& tile) {
        return tile.leave->start + 0.5 * tile.leave->duration;
    };
    std::optional<std::size_t> flying;
    ASSERT_TRUE(sorted.playUntil(
        [&] {
            for (std::size_t i : sorted.tilesOf(documents)) {
                const auto& tile = engine.tiles()[i];
                if (midFlight(tile) >= std::max(sorted.now(), *engine.sortStart() + 1.3))
                    flying = i;
            }
            return flying.has_value();
        },
        10));
    const SceneEngine::Tile& tile = engine.tiles()[*flying];
    sorted.playUntil(midFlight(tile));
    QImage image = sorted.grab("sort-flight");
    auto pose = sorted.pose(*flying);
    ASSERT_TRUE(pose);
    auto slot = sorted.layout().slotPosition(documents, tile.slot);
    ASSERT_TRUE(slot);
    EXPECT_GT(std::hypot(pose->p.x - slot->center.x, pose->p.y - slot->center.y), 40);
    EXPECT_TRUE(near(pixel(image, pose->p), colourOf(tile.fileID), 30));
    EXPECT_FALSE(near(pixel(image, slot->center), colourOf(tile.fileID), 60));
    // The column captions stay the same items from frame to frame while they do not move by a
    // visible amount (the layout eases towards its places by ever smaller steps).
    QQuickItem* caption = sorted.stage().find("columnLabel:Files");
    ASSERT_TRUE(caption);
    sorted.playUntil(sorted.now() + 0.1);
    EXPECT_EQ(sorted.stage().find("columnLabel:Files"), caption);

    // Between two landings on the Documents card (or after the last): the tiles landed by then
    // sit in their slots, the others are not there yet, and the card counts the landed ones.
    ASSERT_TRUE(sorted.playUntil([&] { return sorted.tilesOf(documents).size() == 4; }, 10));
    std::vector<double> lands;
    for (std::size_t i : sorted.tilesOf(documents))
        lands.push_back(landing(engine.tiles()[i]));
    std::sort(lands.begin(), lands.end());
    double between = lands.back() + 0.4;
    for (std::size_t k = 0; k + 1 < lands.size(); ++k)
        if ((lands[k] + lands[k + 1]) / 2 >= sorted.now()) {
            between = (lands[k] + lands[k + 1]) / 2;
            break;
        }
    sorted.playUntil(between);
    image = sorted.grab("sort-landing");
    int landed = 0;
    for (std::size_t i : sorted.tilesOf(documents)) {
        const auto& t = engine.tiles()[i];
        auto at = sorted.layout().slotPosition(documents, t.slot);
        ASSERT_TRUE(at);
        const bool inSlot = near(pixel(image, at->center), colourOf(t.fileID), 30);
        if (landing(t) < between) {
            ++landed;
            EXPECT_TRUE(inSlot) << "slot " << t.slot;
        } else if (landing(t) > between + 0.2) {
            EXPECT_FALSE(inSlot) << "slot " << t.slot;
        }
    }
    QQuickItem* card = sorted.card(documents);
    ASSERT_TRUE(card);
    auto* counter = card->findChild<QQuickItem*>("cardCounter");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->property("value").toInt(), landed);

    // After the end wave the scene is done: every file counted, the counter in the accent
    // colour, and the result bar risen to 22 points above the bottom edge.
    ASSERT_TRUE(sorted.playUntil([&] { return engine.stage() == SceneEngine::Stage::done; }, 15));
    sorted.playUntil(sorted.now() + 0.6);
    image = sorted.grab("sort-done");
    EXPECT_EQ(counter->property("value").toInt(), 4);
    EXPECT_EQ(counter->property("color").value<QColor>(), Palette::accent);
    auto* bar = sorted.stage().find("resultBar");
    auto* search = sorted.stage().find("resultSearch");
    ASSERT_TRUE(bar && search);
    const QPointF bottom = bar->mapToScene({bar->width() / 2, bar->height()});
    EXPECT_NEAR(bottom.x(), 640, 1);
    EXPECT_NEAR(bottom.y(), 800 - 22, 1);
    EXPECT_TRUE(near(Stage::at(image, search, {322, 21}), Palette::paper, 6));
}

TEST(SceneSortRender, AHoveredCardFansOutItsLastThreePictures) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    const SceneEngine& engine = sorted.engine();
    ASSERT_TRUE(sorted.playUntil([&] { return engine.stage() == SceneEngine::Stage::done; }, 20));

    // The fan's pictures, highest slot first: picture i is centred (i - 1) x 20 from a point
    // 57 left of the card's right edge and 9 above its top, the middle one 6 higher still;
    // the hovered card is scaled by 1.015 about its centre and lifted 3 points.
    auto centres = [&] {
        const SceneRect r = sorted.layout().cards.at(documents);
        std::vector<std::pair<ScenePoint, QColor>> fan;
        std::vector<const SceneEngine::Tile*> tiles;
        for (std::size_t i : sorted.tilesOf(documents))
            tiles.push_back(&engine.tiles()[i]);
        std::sort(tiles.begin(), tiles.end(), [](auto* a, auto* b) { return a->slot > b->slot; });
        for (int i = 0; i < 3; ++i) {
            const double x = r.width - 57 + (i - 1) * 20 - r.width / 2;
            const double y = -9 + (i == 1 ? -6 : 0) - r.height / 2;
            fan.push_back({{r.x + r.width / 2 + 1.015 * x, r.y + r.height / 2 + 1.015 * y - 3},
                           colourOf(tiles[static_cast<std::size_t>(i)]->fileID)});
        }
        return fan;
    };
    const QImage resting = sorted.grab("sort-rest");
    for (const auto& [at, colour] : centres())
        EXPECT_FALSE(near(pixel(resting, at), colour, 60));

    // The pointer rests on the card's title strip (no file-name label there).
    const SceneRect r = sorted.layout().cards.at(documents);
    sorted.pointAt({r.x + r.width / 2, r.y + 15});
    EXPECT_EQ(sorted.scene().hoveredKey(), QString::fromStdString(documents.key()));
    sorted.playUntil(sorted.now() + 0.8);
    EXPECT_EQ(sorted.scene().hoveredKey(), QString::fromStdString(documents.key()));
    const QImage fanned = sorted.grab("sort-fan");
    for (const auto& [at, colour] : centres())
        EXPECT_TRUE(near(pixel(fanned, at), colour, 30)) << at.x << ", " << at.y;

    // The pointer moves off the card: the fan goes with the lift.
    sorted.pointAt({640, 600});
    sorted.playUntil(sorted.now() + 0.8);
    const QImage left = sorted.grab("sort-left");
    for (const auto& [at, colour] : centres())
        EXPECT_FALSE(near(pixel(left, at), colour, 60));
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// The mean colour of a rectangle of a frame.
std::array<double, 3> meanColour(const QImage& image, const SceneRect& r) {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            ++n;
        }
    for (double& v : sum)
        v /= std::max(n, 1);
    return sum;
}

// At the height of the end blur, the scene is blurred, not lost: each card's region keeps the
// mean colour it had when sharp (its white body, its tiles' colours), the header's sentence
// still darkens its strip, and where the renderer can blur, the frame is not the sharp one.
TEST(SceneSortRender, TheEndBlurSoftensTheSceneWithoutLosingIt) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    const SceneEngine& engine = sorted.engine();
    ASSERT_TRUE(sorted.playUntil([&] { return engine.endStart().has_value(); }, 20));
    const double end = *engine.endStart();
    sorted.playUntil(end + 0.9);
    const QImage sharp = sorted.grab("sort-end-sharp");
    sorted.playUntil(end + 2.5);
    ASSERT_NEAR(sorted.scene().endBlur(), 8, 1e-9);
    const QImage blurred = sorted.grab("sort-end-blurred");
    ASSERT_FALSE(sorted.layout().cards.empty());
    for (const auto& [card, rect] : sorted.layout().cards) {
        const auto a = meanColour(sharp, rect);
        const auto b = meanColour(blurred, rect);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(c)], 8)
                << card.key() << " channel " << c;
    }
    const SceneRect title{90, 50, 500, 40};
    const auto titleSharp = meanColour(sharp, title);
    const auto titleBlurred = meanColour(blurred, title);
    EXPECT_NEAR(titleSharp[0], titleBlurred[0], 8);
    EXPECT_LT(titleBlurred[0] + titleBlurred[1] + titleBlurred[2],
              meanColour(blurred, {90, 5, 500, 30})[0] * 3 - 15);
    if (sorted.scene().window()->rendererInterface()->graphicsApi() !=
        QSGRendererInterface::Software) {
        int differing = 0;
        for (int y = 0; y < sharp.height(); y += 4)
            for (int x = 0; x < sharp.width(); x += 4)
                differing += sharp.pixel(x, y) != blurred.pixel(x, y);
        EXPECT_GT(differing, 1000);
    }
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// "a total mess" fades in as the gathering begins, easing in over 0.35 s after 0.3 s, and fades
// out easing out over 0.3 s as it ends. Played in steps of 5 ms.
TEST(SceneSortRender, TheMessCaptionFadesInLateAndOutAtOnce) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    QQuickItem* mess = sorted.stage().find("messCaption");
    ASSERT_TRUE(mess);
    // Some animation runs throughout: Qt's animation timer, once stopped, starts again from
    // the wall clock's time rather than the stepped one, and the fade out would jump to its end.
    QVariantAnimation running;
    running.setDuration(1000);
    running.setLoopCount(-1);
    running.start();
    const auto stage = [&] {
        return sorted.scene().property("stage").toString();
    };
    const auto step = [&] {
        sorted.playUntil(sorted.now() + 0.005);
    };
    ASSERT_TRUE(sorted.playUntil([&] { return stage() == "collecting"; }, 10));
    EXPECT_EQ(mess->opacity(), 0);
    const double began = sorted.now();
    double left = -1, leftAt = 0;
    for (step(); sorted.now() < began + 5 && (left < 0 || sorted.now() < left + 0.4); step()) {
        if (left < 0 && stage() != "collecting") {
            left = sorted.now();
            leftAt = mess->opacity();
        }
        double want;
        if (left < 0) {
            const double x = std::clamp((sorted.now() - began - 0.3) / 0.35, 0.0, 1.0);
            want = x * x;
        } else {
            const double x = std::clamp((sorted.now() - left) / 0.3, 0.0, 1.0);
            want = leftAt * (1 - x * (2 - x));
        }
        ASSERT_NEAR(mess->opacity(), want, 0.06) << "at " << sorted.now() - began << " s";
    }
    // The gathering lasted long enough to see the whole fade in, and ended.
    EXPECT_GT(left, began + 0.65);
    EXPECT_EQ(mess->opacity(), 0);
}

// The captions under the blob hang 26 points below the duplicates card once the layout holds
// one, else below the blob.
TEST(SceneSortRender, TheBlobsCaptionsGoBelowTheDuplicatesCard) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort({"copy 1.txt", "copy 2.txt", "copy 3.txt"}));
    QQuickItem* drop = sorted.stage().find("dropCaption");
    QQuickItem* mess = sorted.stage().find("messCaption");
    ASSERT_TRUE(drop && mess);
    auto centreY = [](QQuickItem* item) {
        return item->mapToScene({0, item->height() / 2}).y();
    };
    sorted.playUntil(sorted.now() + 0.1);
    ASSERT_FALSE(sorted.layout().cards.contains(Category::duplicates()));
    const double blobBottom = sorted.layout().blobCenter.y + sorted.layout().blobRadius;
    EXPECT_NEAR(centreY(mess), blobBottom + 26, 0.5);
    ASSERT_TRUE(sorted.playUntil(
        [&] { return sorted.layout().cards.contains(Category::duplicates()); }, 15));
    sorted.playUntil(sorted.now() + 1.0 / 30);
    const SceneRect card = sorted.layout().cards.at(Category::duplicates());
    for (QQuickItem* caption : {drop, mess})
        EXPECT_NEAR(centreY(caption), card.y + card.height + 26, 0.5);
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// The name of the file under the pointer stays inside the window, over a card at its left edge
// too, and still sits over the slot the pointer is on.
TEST(SceneSortRender, TheFileNameLabelStaysInsideTheWindow) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    const SceneEngine& engine = sorted.engine();
    ASSERT_TRUE(sorted.playUntil([&] { return engine.stage() == SceneEngine::Stage::done; }, 20));
    // The card at the left edge.
    const auto& cards = sorted.layout().cards;
    const auto leftmost = std::min_element(
        cards.begin(), cards.end(), [](auto& a, auto& b) { return a.second.x < b.second.x; });
    ASSERT_NE(leftmost, cards.end());
    ASSERT_LT(leftmost->second.x, 40);
    auto slot = sorted.layout().slotPosition(leftmost->first, 0);
    ASSERT_TRUE(slot);
    sorted.pointAt(slot->center);
    sorted.playUntil(sorted.now() + 0.1);
    QQuickItem* label = sorted.stage().find("peekLabel");
    ASSERT_TRUE(label);
    ASSERT_TRUE(label->isVisible());
    const QPointF left = label->mapToScene({0, 0});
    EXPECT_GE(left.x(), 0);
    EXPECT_LE(left.x() + label->width(), 1280);
    EXPECT_LE(left.x(), slot->center.x);
    EXPECT_GE(left.x() + label->width(), slot->center.x);
    sorted.grab("sort-peek");
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// In every frame of the typing, each caret stands 2 points after the last letter drawn in
// that frame, not where the text ended a frame before.
TEST(SceneSortRender, TheEndLinesCaretFollowsTheLastLetterInEveryFrame) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    const SceneEngine& engine = sorted.engine();
    ASSERT_TRUE(sorted.playUntil([&] { return engine.endStart().has_value(); }, 20));
    const double end = *engine.endStart();
    int checked1 = 0, checked2 = 0;
    QString last1, last2;
    while (sorted.now() < end + 3.2) {
        sorted.playUntil(sorted.now() + 1.0 / 30);
        auto* line1 = sorted.stage().find("endLine1");
        auto* caret1 = sorted.stage().find("endCaret1");
        auto* rest = sorted.stage().find("endLine2Rest");
        auto* caret2 = sorted.stage().find("endCaret2");
        if (!line1 || !caret1 || !rest || !caret2)
            continue;
        auto gap = [](QQuickItem* text, QQuickItem* caret) {
            return caret->mapToScene({0, 0}).x() - text->mapToScene({text->implicitWidth(), 0}).x();
        };
        const QString text1 = line1->property("text").toString();
        if (caret1->isVisible() && !text1.isEmpty() && text1 != last1) {
            EXPECT_NEAR(gap(line1, caret1), 2, 0.5) << text1.toStdString();
            ++checked1;
        }
        last1 = text1;
        const QString text2 = rest->property("text").toString();
        if (caret2->isVisible() && !text2.isEmpty() && text2 != last2) {
            EXPECT_NEAR(gap(rest, caret2), 2, 0.5) << text2.toStdString();
            ++checked2;
        }
        last2 = text2;
    }
    EXPECT_GT(checked1, 3);
    EXPECT_GT(checked2, 3);
}

} // namespace
} // namespace quorrel

namespace quorrel {
namespace {

// A card comes in fading and growing from 0.8 of its size, beneath the cards already there,
// and rests whole half a second later.
TEST(SceneSortRender, ANewCardFadesAndGrowsIn) {
    SortedScene sorted;
    ASSERT_TRUE(sorted.sort());
    QQuickItem* card = nullptr;
    ASSERT_TRUE(sorted.playUntil(
        [&] {
            card = sorted.card(documents);
            return card && card->isVisible();
        },
        15));
    const double first = sorted.now();
    EXPECT_LT(card->opacity(), 0.9);
    EXPECT_LT(card->scale(), 0.99);
    EXPECT_GE(card->scale(), 0.8 - 1e-9);
    EXPECT_LT(card->z(), 0);
    sorted.playUntil(first + 0.6);
    EXPECT_DOUBLE_EQ(card->opacity(), 1);
    EXPECT_NEAR(card->scale(), 1, 0.02); // a landing's wobble may remain
    EXPECT_EQ(card->z(), 0);
}

} // namespace
} // namespace quorrel
