/*
 * Plays whole scenes on SceneEngine with a fake clock and scheduler, so that each time can be
 * checked exactly. Items become tiles, pictures admit tiles into the blob, sorted files launch
 * them onto cards, and landings raise the counts, until the scene ends or is reset. Some tests let
 * the scheduler release queued files, others call launch and land directly with times of their
 * own. Starting a scene gives it a new generation, and pictures and delayed work that belong to an
 * earlier one must have no effect on it.
 */
#include "scene/SceneEngine.h"
#include "scene/SceneFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <random>

namespace quorrel {

// The model hands tile pictures on without looking into them: in these tests, built without Qt,
// a picture is an empty stand-in for the drawing layer's image.
struct TileImage {};

namespace {

using testing::FakeClock;
using testing::FakePictures;
using testing::FakeScheduler;
using testing::FakeSounds;
using Published = SceneEngine::Published;
using Stage = SceneEngine::Stage;

const Category food = Category::theme(Theme::food);
const Category travel = Category::theme(Theme::travel);
const Category broll = Category::video(VideoType::broll);
const Category docs = Category::files(FileGroup::documents);

// Items with ids 0, 1, ...: `photos` photos, then videos, audio files and documents (PDFs).
std::vector<MediaItem> makeItems(int photos, int videos = 0, int audio = 0, int documents = 0,
                                 const char* documentExtension = ".pdf") {
    std::vector<MediaItem> items;
    auto add = [&](int count, MediaKind kind, const std::string& extension) {
        for (int i = 0; i < count; ++i) {
            MediaItem item;
            // The id is the list's size before the item is added, so items[i] has id i and file
            // name f<i>. makeItems(3, 0, 1, 2) gives photos 0 to 2, audio 3 and documents 4 and 5.
            item.id = static_cast<std::int64_t>(items.size());
            item.kind = kind;
            item.url = "/in/f" + std::to_string(item.id) + extension;
            items.push_back(item);
        }
    };
    add(photos, MediaKind::photo, ".jpg");
    add(videos, MediaKind::video, ".mp4");
    add(audio, MediaKind::audio, ".mp3");
    add(documents, MediaKind::document, documentExtension);
    return items;
}

// Has nothing but an id. With an id outside the scene's items, such as 99, it stands for a file
// that has no tile and can only be counted.
MediaItem item(std::int64_t id) {
    MediaItem result;
    result.id = id;
    return result;
}

// The path joins the category's folder and the item's own file name. Calling this again for the
// same item with another category therefore gives a file that moved folders but kept its name,
// which is what a refine looks like.
SortedFile sorted(const MediaItem& item, const Category& category) {
    SortedFile file(item.id, item.url, 0, item.kind, {}, category, {});
    file.relativePath = category.folderName() + "/" + item.fileName();
    return file;
}

// Each call makes a separate object, so comparing references tells which of several pictures a
// tile holds.
TileImageRef picture() {
    return std::make_shared<TileImage>();
}

std::vector<std::int64_t> ids(const std::vector<MediaItem>& items) {
    std::vector<std::int64_t> result;
    for (const MediaItem& item : items)
        result.push_back(item.id);
    return result;
}

// The engine is handed the fakes and a callback that writes to changes. All of them are declared
// before it, so they exist when it is built and are still there when it is destroyed.
class SceneTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeSounds sounds;
    FakePictures pictures;
    std::vector<Published> changes;
    SceneEngine engine{{clock, scheduler, &pictures, &sounds, [this](Published field) {
                            changes.push_back(field);
                        }}};

    void startScene(const std::vector<MediaItem>& items, SceneStyle style = SceneStyle::closeUp) {
        engine.setStyle(style);
        // The point 300, 400 is where close-up tiles scatter, up to 45 away on each axis. The size
        // 1280 by 800 sets the edges for bubble tiles, which start 50 outside it, at x -50 or 1330
        // or at y -50 or 850.
        engine.start(items, {300, 400}, {1280, 800});
    }
    // Every tile gets a final picture, in tile order.
    void admitAll() {
        // Reads the current generation, so this has to follow startScene. Tiles are admitted in
        // the order their pictures come, so here tile i also gets rank i.
        for (const SceneEngine::Tile& tile : engine.tiles())
            engine.applyPicture(engine.generation(), tile.fileID, picture(), true);
    }
    // Runs the frame loop's landings every 1/60 s up to `time`.
    void framesUntil(double time) {
        while (clock.time < time) {
            // The scheduler moves the clock and runs what is due first, so land sees files
            // launched in the same frame. Layout steps are left out: springs do not move here.
            scheduler.advance(1.0 / 60);
            engine.land(clock.time);
        }
    }
};

TEST(Mulberry, GoldenDrawsWrapInThirtyTwoBits) {
    struct Case {
        std::uint32_t seed;
        std::array<double, 4> draws;
    };
    // Seed 11 is also the one the scene tests replay, and its four draws return in the check of
    // the first tile's scatter.
    const Case cases[] = {
        {7, {0.011704753153026104, 0.06195825757458806, 0.97690763277933, 0.6990287057124078}},
        {11, {0.5115870486479253, 0.5299464082345366, 0.6081185641232878, 0.5901576359756291}},
        {99, {0.2604658124037087, 0.8048227655235678, 0.5408715349622071, 0.6902434257790446}},
    };
    for (const Case& c : cases) {
        Mulberry generator(c.seed);
        for (double expected : c.draws)
            EXPECT_DOUBLE_EQ(generator.next(), expected) << c.seed;
    }
    // The state grows by 0x6D2B79F5 with each draw. From 0xFFFFFFFF the sum passes 32 bits and
    // wraps to 0x6D2B79F4; a wider type would keep the carry and lead to different draws.
    Mulberry wrap(0xFFFFFFFFu);
    double draw = wrap.next();
    EXPECT_EQ(wrap.a, 0x6D2B79F4u);
    EXPECT_GE(draw, 0);
    EXPECT_LT(draw, 1);
}

TEST(SceneTiles, SampleEvenlyAndPick) {
    auto ten = makeItems(10);
    // Item i of the sample sits at i × 10 / 4 rounded down: 0, 2.5, 5 and 7.5 give 0, 2, 5 and 7.
    // A limit at or above the list's size returns the whole list.
    EXPECT_EQ(ids(SceneEngine::sampleEvenly(ten, 4)), (std::vector<std::int64_t>{0, 2, 5, 7}));
    EXPECT_TRUE(SceneEngine::sampleEvenly(ten, 0).empty());
    EXPECT_EQ(SceneEngine::sampleEvenly(ten, 10).size(), 10u);
    EXPECT_EQ(SceneEngine::sampleEvenly(ten, 12).size(), 10u);

    struct Case {
        int photos;
        int documents;
        int limit;
        int photoTiles;
        int documentTiles;
    };
    // The rows fit one rule: documents may take a quarter of the limit, or whatever the media
    // leave free if that is more. With 500 photos and a limit of 160 they get 40; with 100 photos,
    // 60 places are free and they get 60. With just 20 documents the unused part of the quarter
    // goes to photos, which makes 140.
    const Case cases[] = {
        {500, 100, 160, 120, 40}, {500, 20, 160, 140, 20}, {0, 300, 160, 0, 160},
        {0, 300, 180, 0, 180},    {50, 30, 160, 50, 30},   {400, 0, 180, 180, 0},
        {100, 200, 160, 100, 60},
    };
    for (const Case& c : cases) {
        auto picked = SceneEngine::pickTiles(makeItems(c.photos, 0, 0, c.documents), c.limit);
        int photoTiles = 0;
        for (const MediaItem& item : picked)
            photoTiles += item.kind == MediaKind::photo;
        EXPECT_EQ(photoTiles, c.photoTiles) << c.photos << "+" << c.documents;
        EXPECT_EQ(static_cast<int>(picked.size()) - photoTiles, c.documentTiles);
        // Media first, then documents, each in scan order.
        EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end(),
                                   [](auto& a, auto& b) { return a.id < b.id; }));
    }
}

TEST(SceneTiles, ColumnPlans) {
    using Spans = std::map<std::string, std::vector<int>>;
    // The lists are column indexes. Photos keep columns 0 and 1 for themselves in all three plans,
    // and the other kinds share what is to the right, so a kind can appear in the same column as
    // another. A case with an empty map expects no such split.
    const Spans four = {
        {"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Audio", {2, 3}}, {"Files", {2, 3}}};
    const Spans three = {{"Photos", {0, 1}}, {"Videos", {2}}, {"Audio", {2}}};
    const Spans bubble = {
        {"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Audio", {3}}, {"Files", {2, 3}}};
    struct Case {
        const char* what;
        std::vector<MediaItem> items;
        SceneStyle style;
        int columns;
        Spans spans;
    };
    // Documents of two groups: a PDF and a spreadsheet.
    auto mixed = makeItems(3, 0, 0, 1);
    // The second extension puts this document in another group than the PDF, which is what sets
    // this case apart from the one with two PDFs.
    mixed.push_back(makeItems(0, 0, 0, 1, ".xlsx")[0]);
    const Case cases[] = {
        {"photos and files", mixed, SceneStyle::closeUp, 4, four},
        {"many photos and video", makeItems(150, 1), SceneStyle::closeUp, 3, three},
        {"few photos and video", makeItems(10, 1), SceneStyle::closeUp, 3, {}},
        {"many photos", makeItems(151), SceneStyle::closeUp, 3, {}},
        {"few photos", makeItems(150), SceneStyle::closeUp, 2, {}},
        {"video and audio", makeItems(0, 3, 3), SceneStyle::closeUp, 2, {}},
        {"documents of one group", makeItems(0, 0, 0, 2), SceneStyle::closeUp, 2, {}},
        {"bubble, photos and video", makeItems(5, 1), SceneStyle::bubble, 4, bubble},
        {"bubble, photos and files", makeItems(5, 0, 0, 1), SceneStyle::bubble, 4, bubble},
        {"bubble, photos only", makeItems(500), SceneStyle::bubble, 4, {}},
        {"bubble, files only", makeItems(0, 0, 0, 5), SceneStyle::bubble, 4, {}},
    };
    for (const Case& c : cases) {
        auto plan = SceneEngine::planFor(c.items, c.style);
        EXPECT_EQ(plan.style, c.style) << c.what;
        EXPECT_EQ(plan.columns, c.columns) << c.what;
        EXPECT_EQ(plan.spans, c.spans) << c.what;
    }
    // A photo (8) and video (3) weigh 9 without reaching 151 items: still three columns.
    EXPECT_EQ(SceneEngine::planFor(makeItems(1, 0, 1), SceneStyle::closeUp).columns, 3);
}

TEST_F(SceneTest, StartScattersTilesAndTheGatheringSchedule) {
    auto items = makeItems(3, 0, 1, 2);
    startScene(items);
    ASSERT_EQ(engine.tiles().size(), 6u);
    EXPECT_EQ(engine.stage(), Stage::collecting);
    EXPECT_DOUBLE_EQ(engine.collectStart(), 1000.1);
    // Six tiles give 6 / 160 + 0.9 = 0.9375 s of launches, below the limit of 2.2 s. One more
    // second follows, so gathering ends at 1002.0375, and the first sorted file may leave then and
    // no earlier.
    const double length = std::min(6 / 160.0 + 0.9, 2.2);
    EXPECT_DOUBLE_EQ(engine.collectEnd(), 1000.1 + length + 1.0);
    EXPECT_EQ(engine.nextSlot(), engine.collectEnd());

    // Golden: the first tile takes the first four draws of seed 11.
    const SceneEngine::Tile& first = engine.tiles()[0];
    // The draws are centred on 0.5 before scaling: 0.01159 × 90 puts x at about 301.04, and
    // 0.02995 × 90 puts y at about 402.70. The third draw gives a flight of about 0.782 s and the
    // fourth a spin of about 4.51.
    EXPECT_NEAR(first.arrive.from.x, 300 + (0.5115870486479253 - 0.5) * 90, 1e-12);
    EXPECT_NEAR(first.arrive.from.y, 400 + (0.5299464082345366 - 0.5) * 90, 1e-12);
    EXPECT_NEAR(first.arrive.duration, 0.6 + 0.3 * 0.6081185641232878, 1e-12);
    EXPECT_NEAR(first.arrive.spin, 50 * (0.5901576359756291 - 0.5), 1e-12);
    // An infinite start marks a tile that no picture has admitted yet.
    EXPECT_TRUE(std::isinf(first.arrive.start));
    EXPECT_FALSE(first.near);

    // The schedule draws follow the tile draws.
    Mulberry generator(11);
    // Each close-up tile uses four draws, so 24 are skipped before the one draw per launch time.
    // The number and order of draws is part of the result: one more draw for a tile would shift
    // each value after it.
    for (int i = 0; i < 4 * 6; ++i)
        generator.next();
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(engine.launchTimes()[j], 1000.1 + j * length / 6 + 0.12 * generator.next(),
                    1e-12);

    // Pictures: photos first, then the others, at 120 pixels.
    ASSERT_EQ(pictures.requests.size(), 1u);
    EXPECT_EQ(pictures.requests[0].generation, engine.generation());
    EXPECT_EQ(pictures.requests[0].side, 120);
    EXPECT_EQ(ids(pictures.requests[0].items), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));

    // The same scene replays identically relative to its start.
    std::vector<double> before = engine.launchTimes();
    clock.time += 50;
    startScene(items);
    for (std::size_t j = 0; j < before.size(); ++j)
        EXPECT_NEAR(engine.launchTimes()[j] - engine.collectStart(), before[j] - 1000.1, 1e-9);
}

TEST_F(SceneTest, BubbleTilesComeFromTheEdgesAndReduceMotion) {
    startScene(makeItems(40), SceneStyle::bubble);
    int near = 0;
    for (const SceneEngine::Tile& tile : engine.tiles()) {
        const ScenePoint p = tile.arrive.from;
        // Starts are compared exactly, since one coordinate is set to the edge itself and is not
        // computed from a draw.
        bool onEdge = p.x == -50 || p.x == 1330 || p.y == -50 || p.y == 850;
        EXPECT_TRUE(onEdge) << p.x << "," << p.y;
        EXPECT_GE(tile.arrive.duration, 1);
        EXPECT_LT(tile.arrive.duration, 1.6);
        EXPECT_LE(std::abs(tile.arrive.spin), 70);
        near += tile.near;
    }
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 40);
    // Eight draws a tile: the second tile's duration is draw 8 + 6.
    Mulberry generator(11);
    for (int i = 0; i < 8 + 5; ++i)
        generator.next();
    EXPECT_NEAR(engine.tiles()[1].arrive.duration, 1 + 0.6 * generator.next(), 1e-12);

    // Set before the start, because flights and launch times are fixed there. The launch length
    // drops to zero, which leaves the random part of up to 0.12 s in each launch time and exactly
    // one second of gathering.
    engine.setReduceMotion(true);
    startScene(makeItems(40), SceneStyle::bubble);
    for (std::size_t j = 0; j < engine.tiles().size(); ++j) {
        EXPECT_EQ(engine.tiles()[j].arrive.duration, 0.01);
        EXPECT_FALSE(engine.tiles()[j].near);
        EXPECT_GE(engine.launchTimes()[j], engine.collectStart());
        EXPECT_LT(engine.launchTimes()[j], engine.collectStart() + 0.12);
    }
    EXPECT_DOUBLE_EQ(engine.collectEnd(), engine.collectStart() + 1.0);
}

TEST_F(SceneTest, PicturesAdmitTilesOnceInTheOrderTheyAreReady) {
    startScene(makeItems(4));
    const auto generation = engine.generation();
    engine.applyPicture(generation, 2, picture(), true);
    clock.time += 5; // past the whole schedule: admitted now
    engine.applyPicture(generation, 0, picture(), false);
    const auto& tiles = engine.tiles();
    // Launch times belong to the order of admission and not to tile numbers. Tile 2 came first and
    // takes time 0. Tile 0 would get time 1, but that passed while the clock moved 5 s, so it
    // starts at the current time instead of partway through its flight.
    EXPECT_EQ(tiles[2].arrive.start, engine.launchTimes()[0]);
    EXPECT_EQ(tiles[2].rank, 0);
    EXPECT_EQ(tiles[0].arrive.start, clock.time);
    EXPECT_EQ(tiles[0].rank, 1);
    // rankOwner is the reverse of a tile's rank: it gives the tile index for each place in the
    // blob. The two must agree, which the random orders further down check after each launch.
    EXPECT_EQ(engine.rankOwner()[0], 2);
    EXPECT_EQ(engine.rankOwner()[1], 0);
    EXPECT_EQ(engine.inBlob(), 2);
    EXPECT_EQ(engine.launched(), 2);

    // A final picture replaces a provisional one but admits nothing twice; a final picture is
    // never replaced.
    TileImageRef provisional = tiles[0].image;
    TileImageRef final = picture();
    engine.applyPicture(generation, 0, final, true);
    EXPECT_EQ(tiles[0].image, final);
    EXPECT_TRUE(tiles[0].hasPicture);
    engine.applyPicture(generation, 0, picture(), true);
    engine.setPictures({{0, picture()}});
    EXPECT_EQ(tiles[0].image, final);
    EXPECT_EQ(engine.launched(), 2);
    // A second provisional picture does not replace the first.
    engine.applyPicture(generation, 1, picture(), false);
    TileImageRef firstProvisional = tiles[1].image;
    engine.applyPicture(generation, 1, picture(), false);
    EXPECT_EQ(tiles[1].image, firstProvisional);
    // An analysis thumbnail replaces the provisional card.
    EXPECT_TRUE(engine.wantsPicture(1));
    // File 77 has no tile in this scene, so its picture is ignored while file 1 in the same call
    // still gets its own.
    engine.setPictures({{1, final}, {77, final}});
    EXPECT_EQ(tiles[1].image, final);
    EXPECT_FALSE(engine.wantsPicture(1));

    // Pictures of an older scene (file ids start at 0 again) are dropped.
    startScene(makeItems(4));
    // generation still holds the first scene's number. File 0 exists in both scenes, so the id
    // alone could not tell that this picture is late, and the new tile would be admitted with it.
    engine.applyPicture(generation, 0, picture(), true);
    EXPECT_FALSE(engine.tiles()[0].image);
    EXPECT_EQ(engine.launched(), 0);

    // Nothing enters the blob once the scene ends.
    engine.end();
    engine.applyPicture(engine.generation(), 3, picture(), true);
    EXPECT_TRUE(std::isinf(engine.tiles()[3].arrive.start));
}

TEST_F(SceneTest, PicturesAreMadeForTheTilesOnly) {
    // The loader is given the tiles (at most 180), so a scene's pictures are 120 pixels.
    startScene(makeItems(301));
    EXPECT_EQ(pictures.requests.back().items.size(), 180u);
    EXPECT_EQ(engine.thumbSide(), 120);
}

TEST_F(SceneTest, LaunchGapsAndSlowStart) {
    auto items = makeItems(3000);
    startScene(items);
    std::vector<SortedFile> analyzed;
    for (int i = 0; i < 40; ++i)
        analyzed.push_back(sorted(items[i], food));
    engine.enqueue(analyzed);
    const auto& queue = engine.queue();
    ASSERT_EQ(queue.size(), 40u);
    EXPECT_EQ(queue[0].at, engine.collectEnd());
    // The slow start lowers the minimum gap by 0.12 s a file: 0.55, 0.43, 0.31. These are lower
    // bounds, so the random part of a gap may add to them but not shorten them.
    const double firstGaps[] = {0.55, 0.43, 0.31};
    for (int p = 0; p < 3; ++p)
        EXPECT_GE(queue[p + 1].at - queue[p].at, firstGaps[p] - 1e-12);
    for (std::size_t p = 3; p + 1 < queue.size(); ++p) {
        double gap = queue[p + 1].at - queue[p].at;
        bool together = gap < 1e-12;
        // After the slow start, files leave either at the same moment or with the base gap of
        // 0.004 s times a factor from 0.35 to 1.65, which is 1.4 to 6.6 ms. The 1e-12 absorbs
        // rounding in the sums.
        bool spaced = gap >= 0.35 * 0.004 - 1e-12 && gap <= 1.65 * 0.004 + 1e-12;
        EXPECT_TRUE(together || spaced) << p << ": " << gap;
    }
    // The engine remembers how many entries of the list it has read and goes on from there, so a
    // caller can pass the whole growing list each time. The entries already read must keep their
    // places.
    engine.enqueue(analyzed); // the same list again does nothing
    EXPECT_EQ(engine.queue().size(), 40u);
    EXPECT_EQ(engine.consumed(), 40);

    // Reduce motion: no gap and no slow start.
    engine.setReduceMotion(true);
    startScene(items);
    // The same list is read in full here because the new start also resets how far the engine has
    // read; otherwise the queue would be empty and the loop below would check nothing.
    engine.enqueue(analyzed);
    for (const auto& entry : engine.queue())
        EXPECT_EQ(entry.at, engine.collectEnd());
}

TEST_F(SceneTest, LaunchTaskReleasesFilesInBatchesAndLandsThem) {
    engine.setSoundsEnabled(true);
    auto items = makeItems(6);
    startScene(items);
    admitAll();
    std::vector<SortedFile> analyzed = {sorted(items[0], food), sorted(items[1], food)};
    engine.enqueue(analyzed);
    EXPECT_TRUE(engine.pumping());
    // Stopping 1 ms before the end of gathering shows that enqueueing launches nothing by itself.
    // The first file's release is also what turns the stage to sorting.
    scheduler.runUntil(engine.collectEnd() - 0.001);
    EXPECT_EQ(engine.stage(), Stage::collecting);
    scheduler.runUntil(engine.collectEnd());
    EXPECT_EQ(engine.stage(), Stage::sorting);
    EXPECT_EQ(engine.sortStart(), engine.collectEnd());
    // The second file waits at least 0.55 s more, so one file is out at this moment even though
    // two were queued.
    EXPECT_EQ(engine.revealedFiles(), 1);
    EXPECT_EQ(engine.totals().photos, 1);
    EXPECT_EQ(engine.totals().folders, 1);
    EXPECT_EQ(engine.cards(), std::vector<Category>{food});
    const auto& tile = engine.tiles()[0];
    ASSERT_TRUE(tile.leave);
    // The later of the two times counts, so a tile that is still flying in finishes its arrival
    // before it leaves for its card.
    EXPECT_EQ(tile.leave->start,
              std::max(engine.collectEnd(), tile.arrive.start + tile.arrive.duration));
    EXPECT_EQ(tile.leave->duration, 0.75);
    // cardTiles rises at the launch, when the tile gets its slot, while shown rises when the tile
    // lands. Between the two a card holds a tile it has not counted yet.
    EXPECT_EQ(engine.cardTiles().at(food), 1);

    framesUntil(engine.collectEnd() + 3);
    EXPECT_FALSE(engine.pumping());
    EXPECT_EQ(engine.shown().at(food), 2);
    EXPECT_EQ(engine.tiles()[1].slot, 1);
    EXPECT_EQ(engine.beat(food).lands.size(), 2u);
    EXPECT_TRUE(engine.pendingCounts().empty());
    // Two pops: the landings lie 0.55 s apart.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"Pop@0.250000", "Pop@0.250000"}));
}

// Files analysed after the gathering are due at once; the pictures they bring in the same turn
// still admit their tiles before the launch.
TEST_F(SceneTest, PicturesSetWithTheirFilesAreInTimeForTheLaunch) {
    auto items = makeItems(2);
    startScene(items);
    clock.time = engine.collectEnd() + 1;
    // The clock was set by hand, so this file is already due, but enqueue must leave the launch to
    // the scheduler. The picture then arrives before advance(0) runs it. Launching inside enqueue
    // would find tile 0 without a picture and mark it gone.
    engine.enqueue({sorted(items[0], food)});
    engine.setPictures({{0, picture()}});
    scheduler.advance(0);
    EXPECT_FALSE(engine.tiles()[0].gone);
    EXPECT_TRUE(engine.tiles()[0].leave);
}

TEST_F(SceneTest, FilesWithoutShownTilesAreCountedAfterTheFlight) {
    auto items = makeItems(3);
    startScene(items);
    engine.launch(sorted(items[0], food), food, 2000);
    engine.launch(sorted(item(99), docs), docs, 2000);
    EXPECT_TRUE(engine.tiles()[0].gone); // never admitted: never shown
    // The tile leaves the index as well, so a picture that comes later for file 0 no longer finds
    // it.
    EXPECT_FALSE(engine.tileIndex().contains(0));
    ASSERT_EQ(engine.pendingCounts().size(), 2u);
    // No tile flies, yet the count waits the usual 0.75 s of a flight: launched at 2000, counted
    // at 2000.75. Files with and without tiles launched together therefore raise the number
    // together.
    EXPECT_EQ(engine.pendingCounts()[0].at, 2000.75);
    engine.land(2000.74);
    EXPECT_TRUE(engine.shown().empty());
    engine.land(2000.75);
    EXPECT_EQ(engine.shown().at(food), 1);
    EXPECT_EQ(engine.shown().at(docs), 1);
    EXPECT_EQ(engine.totals().folders, 2);

    engine.setReduceMotion(true);
    startScene(items);
    engine.launch(sorted(items[1], food), food, 2001);
    // With reduce motion there is no flight to wait for, so the count is due at the launch time
    // itself.
    EXPECT_EQ(engine.pendingCounts()[0].at, 2001);
}

TEST_F(SceneTest, BubblesShareAQuarterSecondAndKeepFour) {
    auto items = makeItems(20);
    startScene(items);
    // Files without tiles land 0.75 s after their launch.
    auto count = [&](int id, double at) {
        engine.launch(sorted(item(100 + id), food), food, at - 0.75);
    };
    count(0, 10);
    count(1, 10.1);
    engine.land(10);
    engine.land(10.1);
    ASSERT_EQ(engine.beat(food).plus.size(), 1u);
    // The landings at 10 and 10.1 are less than a quarter of a second apart, so they share one
    // bubble. It keeps the first time and adds up the files: time 10, count 2.
    EXPECT_EQ(engine.beat(food).plus[0], (SceneEngine::Bubble{10, 2}));
    for (int i = 0; i < 4; ++i) {
        count(2 + i, 11 + i);
        engine.land(11 + i);
    }
    const auto& plus = engine.beat(food).plus;
    // With the landings at 11, 12, 13 and 14 there would be five bubbles, so the oldest, from 10,
    // is dropped. Its two files stay in the card's count, which makes 2 + 4 = 6.
    ASSERT_EQ(plus.size(), 4u);
    EXPECT_EQ(plus.front().at, 11);
    EXPECT_EQ(plus.back().at, 14);
    EXPECT_EQ(engine.shown().at(food), 6);
}

TEST_F(SceneTest, PopsAtMostEveryNinetyMillisecondsAndOnlyWithSounds) {
    auto items = makeItems(1);
    startScene(items);
    auto landOne = [&](int id, double at) {
        engine.launch(sorted(item(100 + id), food), food, at - 0.75);
        clock.time = at;
        engine.land(at);
    };
    landOne(0, 2000);
    EXPECT_TRUE(sounds.played.empty());
    engine.setSoundsEnabled(true);
    landOne(1, 2001);
    landOne(2, 2001.09);
    landOne(3, 2001.2);
    // The landing at 2000 came with sounds off. The one at 2001 pops, the one at 2001.09 is too
    // close and stays silent, and the one at 2001.2 is 0.2 s after the last pop and sounds again.
    EXPECT_EQ(sounds.played.size(), 2u);
}

// Admit and launch tiles in seeded random orders: the blob always holds ranks 0 ..< inBlob
// without holes, one tile moves per launch from inside, and the blob vanishes at the last.
TEST_F(SceneTest, BlobInvariantsOverRandomOrders) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        auto items = makeItems(30);
        startScene(items);
        std::mt19937 random(seed);
        std::vector<std::int64_t> order(30);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        for (std::int64_t id : order)
            engine.applyPicture(engine.generation(), id, picture(), true);
        std::shuffle(order.begin(), order.end(), random);
        double now = 2000;
        for (std::size_t n = 0; n < order.size(); ++n) {
            std::vector<std::optional<SceneEngine::Pack>> packs;
            for (const auto& tile : engine.tiles())
                packs.push_back(tile.pack);
            // Rank and last place are read before the launch, because the launch changes both.
            const int rank = engine.tiles()[order[n]].rank;
            const int last = engine.inBlob() - 1;
            engine.launch(sorted(items[order[n]], food), food, now);
            int movers = 0;
            // A tile keeps its pack after an earlier move, so having one is not enough to count as
            // a mover. The start or origin must differ from the copy taken before this launch, or
            // the pack must be new.
            for (std::size_t i = 0; i < packs.size(); ++i)
                if (engine.tiles()[i].pack.has_value() &&
                    (!packs[i] || packs[i]->start != engine.tiles()[i].pack->start ||
                     packs[i]->from != engine.tiles()[i].pack->from))
                    ++movers;
            // A tile leaving from inside makes a hole, and the tile with the last rank fills it:
            // with 30 tiles, if rank 4 leaves, rank 29 becomes rank 4. If the last rank itself
            // leaves, there is no hole and nothing moves.
            EXPECT_EQ(movers, rank < last ? 1 : 0) << seed;
            ASSERT_EQ(engine.inBlob(), static_cast<int>(order.size() - n - 1));
            std::vector<bool> held(order.size(), false);
            for (int r = 0; r < engine.inBlob(); ++r) {
                const auto& owner = engine.tiles()[engine.rankOwner()[r]];
                EXPECT_EQ(owner.rank, r);
                EXPECT_FALSE(owner.leave);
                // Together with the rank check this proves that no tile owns two places, so the
                // places 0 to inBlob - 1 are held by as many different tiles.
                EXPECT_FALSE(held[engine.rankOwner()[r]]);
                held[engine.rankOwner()[r]] = true;
            }
            now += 0.01;
        }
        ASSERT_TRUE(engine.poof());
        // The last tile to leave has rank 0 whatever the order, because the ranks close up after
        // each launch.
        EXPECT_EQ(engine.poof()->rank, 0);
        EXPECT_EQ(engine.cardTiles().at(food), 30);
    }
}

TEST_F(SceneTest, MarkDoneWaitsForFlightsAndReconcileUsesAFixedOrder) {
    auto items = makeItems(3);
    startScene(items);
    admitAll();
    engine.launch(sorted(items[0], food), food, 2000);
    engine.launch(sorted(items[1], travel), travel, 2000);
    std::unordered_map<Category, int> finals = {{food, 1}, {travel, 2}};
    engine.land(2010);
    // The counter may show the final value while a file still flies: not done.
    engine.launch(sorted(item(50), food), food, 2010);
    // Food shows 1 of 1 here, but file 50 lands at 2010.75. Marking the card done now would let
    // its number rise after it was declared finished.
    engine.markDone(finals, 2010);
    EXPECT_FALSE(engine.beat(food).done);
    EXPECT_FALSE(engine.beat(travel).done); // 1 of 2
    engine.land(2011);
    // Food now shows 2 against a final count of 1, so reaching the final count is enough and an
    // exact match is not needed. The first time is kept: the call at 2012 does not move it.
    engine.markDone(finals, 2011);
    EXPECT_EQ(engine.beat(food).done, 2011);
    engine.markDone(finals, 2012);
    EXPECT_EQ(engine.beat(food).done, 2011);

    EXPECT_FALSE(engine.isSettled(2012)); // the third tile never left the blob
    // Both conditions for settling are seen in turn: first the tile is still in the blob, then it
    // has left but is in flight until 2012.75.
    engine.launch(sorted(items[2], food), food, 2012);
    EXPECT_FALSE(engine.isSettled(2012.5));
    engine.land(2013);
    EXPECT_TRUE(engine.isSettled(2013));

    // Missing cards arrive in one fixed order whatever the map's order; cards with neither a
    // final count nor a tile go.
    engine.launch(sorted(item(60), docs), docs, 2013);
    engine.land(2014);
    // The map has no order of its own, so the engine must bring one. Existing cards keep their
    // places, and the new ones follow as themes, videos, custom names by alphabet, then music.
    std::unordered_map<Category, int> final2 = {
        {food, 4},
        {Category::custom("Zoo"), 1},
        {Category::music(), 2},
        {Category::custom("Art"), 3},
        {broll, 1},
        {Category::theme(Theme::selfies), 1},
        {docs, 0},
    };
    engine.reconcile(final2);
    // Travel has a tile and stays; documents have neither.
    EXPECT_EQ(engine.cards(), (std::vector<Category>{food, travel, Category::theme(Theme::selfies),
                                                     broll, Category::custom("Art"),
                                                     Category::custom("Zoo"), Category::music()}));
    // Three food files have landed, and the final count raises the number to 4. Final counts
    // replace what was counted from landings.
    EXPECT_EQ(engine.shown().at(food), 4);
    EXPECT_EQ(engine.shown().at(docs), 0);
    // A card with tiles and a final count of 0 stays.
    engine.reconcile({{food, 0}});
    // The cards added by the call before have no tiles and are absent from this map, so they go
    // again. Travel is absent too, but its tile keeps it.
    EXPECT_EQ(engine.cards(), (std::vector<Category>{food, travel}));
}

TEST_F(SceneTest, EndWaveFinishAndFastForward) {
    engine.setSoundsEnabled(true);
    auto items = makeItems(3);
    startScene(items);
    admitAll();
    engine.launch(sorted(items[0], food), food, clock.time);
    SceneLayout layout =
        SceneLayout::make({1280, 800}, 3, engine.cards(), engine.cardTiles(), false, engine.plan());
    // A step has to run before the end, because it records the card rectangles from which the
    // closing wave takes its timing.
    engine.step(layout, clock.time);
    const SceneRect frame = engine.cardRects().at(food);
    clock.time += 0.2;
    engine.end();
    EXPECT_EQ(engine.stage(), Stage::ending);
    EXPECT_EQ(engine.endStart(), clock.time);
    ASSERT_FALSE(engine.beat(food).bounces.empty());
    // One card: 0.05 + 0.45 × (centre − left) / width.
    const double wave = clock.time + 0.05 + 0.45 * (frame.width / 2) / frame.width;
    const auto& bounces = engine.beat(food).bounces;
    // With one card, its centre lies half a width from the left edge, so its wave bounce comes
    // 0.05 + 0.225 = 0.275 s after the end. The list stays in time order, so the wave's bounce has
    // to be placed by its time, and just once.
    EXPECT_TRUE(std::is_sorted(bounces.begin(), bounces.end()));
    EXPECT_EQ(std::count_if(bounces.begin(), bounces.end(),
                            [&](double b) { return std::abs(b - wave) < 1e-9; }),
              1);
    EXPECT_EQ(sounds.played.back(), "Glass@0.400000");
    const double endStart = *engine.endStart();
    clock.time += 1;
    engine.end();
    // A second call to end leaves the start time alone, so the closing does not begin again one
    // second later.
    EXPECT_EQ(engine.endStart(), endStart);

    // Fast-forward after 4.7 s: the flight is landed, the never-launched tiles are gone.
    engine.finishAfter(4.7);
    // The two steps end at 4.69 s and 4.71 s, just before and just after the delay of 4.7 s.
    scheduler.advance(4.69);
    EXPECT_EQ(engine.stage(), Stage::ending);
    scheduler.advance(0.02);
    EXPECT_EQ(engine.stage(), Stage::done);
    EXPECT_TRUE(engine.tiles()[1].gone);
    EXPECT_TRUE(engine.tiles()[2].gone);
    const auto& leave = *engine.tiles()[0].leave;
    EXPECT_LE(leave.start + leave.duration, clock.time);

    // A finish scheduled for an older scene does nothing to the next one.
    engine.end();
    startScene(items);
    engine.finishAfter(0.3);
    // This start makes the pending finish outdated. One second later its 0.3 s are long over, and
    // the new scene is still gathering.
    startScene(items);
    scheduler.advance(1);
    EXPECT_EQ(engine.stage(), Stage::collecting);

    // Reduce motion: the end only changes the stage.
    engine.setReduceMotion(true);
    startScene(items);
    sounds.played.clear();
    engine.end();
    EXPECT_EQ(engine.stage(), Stage::ending);
    EXPECT_TRUE(engine.beats().empty());
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(SceneTest, StepSpringsAndParallax) {
    const SceneRect a{100, 200, 150, 80};
    SceneLayout layout;
    layout.size = {1000, 500};
    layout.blobCenter = {400, 250};
    layout.cards[food] = a;
    layout.labels.push_back({"Photos", {134, 193}, food});
    engine.step(layout, 10);
    SceneLayout moved = layout;
    moved.cards[food] = {130, 200, 150, 80};
    moved.labels[0].at.x = 164;
    // A new card starts at its target; a moved one follows by one spring step of dt.
    SceneLayout drawn = engine.step(moved, 10 + 0.02);
    // One step takes the velocity from the distance first, then the position from the new
    // velocity: 30 × 194.955 × 0.02 is about 116.97, and × 0.02 again gives 2.34, so the card is
    // drawn at x 102.34. Updating the position first would leave it at 100 in this step.
    double velocity = 30 * 194.9551486634935 * 0.02;
    EXPECT_NEAR(drawn.cards.at(food).x, 100 + velocity * 0.02, 1e-9);
    // The label gets its card's distance from the target: 102.34 - 130 is about -27.66, which
    // draws it at x 136.34. It has no spring of its own that could drift from the card.
    EXPECT_NEAR(drawn.labels[0].at.x, 164 + (drawn.cards.at(food).x - 130), 1e-9);
    // cardRects holds the targets and not the drawn places, so code that reads it sees where a
    // card will come to rest.
    EXPECT_EQ(engine.cardRects().at(food), moved.cards.at(food));
    // A long pause moves the springs by at most 1/30 s.
    SceneLayout far = moved;
    far.cards[food] = {1000, 200, 150, 80};
    SceneLayout afterPause = engine.step(far, 100);
    // About 90 s pass between the two steps. With the step held to 1/30 s, the card moves by at
    // most about 900 × 194.96 / 900 = 195, plus a margin of 10 for the speed it already had.
    // Without the limit it would be thrown far past its target.
    EXPECT_LT(afterPause.cards.at(food).x, 130 + 900 * 194.96 * (1.0 / 30) * (1.0 / 30) + 10);
    // Pointer at the top-left corner: the blob drifts towards +3.5 on both axes.
    engine.setMouse(ScenePoint{0, 0});
    SceneLayout p = engine.step(moved, 100 + 1.0 / 30);
    // One step covers a fifth of the way to 3.5, so the drift is 0.7 and the blob's centre is
    // drawn at 400.7.
    EXPECT_NEAR(engine.parallax().x, 0.2 * 3.5, 1e-9);
    EXPECT_NEAR(p.blobCenter.x, 400 + 0.2 * 3.5, 1e-9);
    // Reduce motion: the layout is drawn as made, and cardRects still follow it.
    engine.setReduceMotion(true);
    SceneLayout same = engine.step(far, 101);
    EXPECT_EQ(same.cards.at(food), far.cards.at(food));
    EXPECT_EQ(same.blobCenter, far.blobCenter);
    EXPECT_EQ(engine.cardRects().at(food), far.cards.at(food));
}

TEST_F(SceneTest, RefinedFilesMoveTilesAndCounts) {
    auto items = makeItems(4);
    startScene(items);
    admitAll();
    engine.launch(sorted(items[0], food), food, 2000);
    engine.launch(sorted(items[1], food), food, 2000);
    engine.launch(sorted(items[2], travel), travel, 2000);
    engine.launch(sorted(item(40), docs), docs, 2000); // no tile
    engine.land(2010);
    clock.time = 2010;

    std::vector<SortedFile> refined = {
        sorted(items[3], broll),              // still in the blob: untouched
        sorted(items[2], travel),             // same card
        sorted(items[0], Category::sounds()), // food → music
        sorted(item(40), food),               // no tile: its count moves all the same
        sorted(item(41), food),               // never launched
        sorted(items[2], Category::music()),  // travel's only tile: the card goes
    };
    engine.applyRefines(refined);
    // Entries that change nothing count as read too, so this is 6 although two of them moved tiles
    // and one moved just a count.
    EXPECT_EQ(engine.consumedRefines(), 6);
    const auto& tiles = engine.tiles();
    EXPECT_FALSE(tiles[3].card);
    EXPECT_EQ(tiles[0].card, Category::music());
    EXPECT_EQ(tiles[0].slot, 0);
    ASSERT_TRUE(tiles[0].from);
    EXPECT_EQ(tiles[0].from->card, food);
    EXPECT_EQ(tiles[0].from->slot, 0);
    ASSERT_TRUE(tiles[0].rename);
    EXPECT_EQ(tiles[0].rename->name, "f0.jpg");
    // The other food tile closes the gap.
    EXPECT_EQ(tiles[1].slot, 0);
    // The old slot is kept as the origin, so the tile can slide from slot 1 to slot 0. Slots on a
    // card stay without gaps.
    ASSERT_TRUE(tiles[1].from);
    EXPECT_EQ(tiles[1].from->slot, 1);
    EXPECT_EQ(tiles[2].card, Category::music());
    EXPECT_EQ(tiles[2].slot, 1);

    // Food starts at 2, loses file 0 to music and gains file 40 from documents, which makes 2
    // again. Music gets files 0 and 2. File 41 was not launched, so it adds nothing. Travel and
    // documents stay in the map at 0 although their cards are gone.
    std::unordered_map<Category, int> expected = {
        {food, 2}, {Category::music(), 2}, {travel, 0}, {docs, 0}};
    EXPECT_EQ(engine.shown(), expected);
    EXPECT_EQ(engine.cardTiles().at(food), 1);
    EXPECT_EQ(engine.cardTiles().at(travel), 0);
    EXPECT_EQ(engine.cards(), (std::vector<Category>{food, Category::music()}));
    EXPECT_TRUE(engine.live());

    // Sounds on the music card do not move; a count never falls below zero.
    refined.push_back(sorted(items[0], Category::music()));
    refined.push_back(sorted(item(40), docs));
    refined.push_back(sorted(item(40), travel));
    // The list grew from 6 to 9, and the three new entries are read in order. File 0 is already on
    // the music card. File 40 goes from food to documents, which takes food to 1, and then on to
    // travel, which takes documents back to 0 and travel to 1.
    engine.applyRefines(refined);
    EXPECT_EQ(tiles[0].card, Category::music());
    EXPECT_EQ(engine.shown().at(food), 1);
    EXPECT_EQ(engine.shown().at(docs), 0);
    EXPECT_EQ(engine.shown().at(travel), 1);
    // Reading these moves a second time would change the counts again, so the engine must go on
    // from its stored position.
    engine.applyRefines(refined); // nothing new
    EXPECT_EQ(engine.consumedRefines(), 9);
}

TEST_F(SceneTest, RefinedFileInFlightOrQueuedLandsOnItsNewCard) {
    auto items = makeItems(2);
    startScene(items);
    admitAll();
    engine.launch(sorted(item(30), food), food, 2000);
    engine.enqueue({sorted(items[1], food)});
    engine.applyRefines({sorted(item(30), travel), sorted(items[1], travel)});
    // File 30 was due on food at 2000.75, but the refine came first and redirected it. Food has no
    // entry at all, so the count was not added there and moved afterwards.
    engine.land(2001);
    EXPECT_EQ(engine.shown().at(travel), 1);
    EXPECT_FALSE(engine.shown().contains(food));
    scheduler.advance(10);
    // This file was still queued when it was refined, so its launch must use the new category in
    // place of the one it was queued with.
    EXPECT_EQ(engine.tiles()[1].card, travel);
}

TEST_F(SceneTest, FileCountRisesWithArrivalsAndTime) {
    // No tiles: the whole total at once, and the count ends.
    startScene({});
    EXPECT_EQ(engine.totals().files, 0);
    // With nothing to count up to, no counting task may be left waiting in the scheduler.
    EXPECT_EQ(scheduler.pending(), 0u);

    // With tiles: the share grows with time until the gathering window ends.
    auto items = makeItems(10);
    startScene(items);
    EXPECT_EQ(engine.totals().files, 0);
    const double span = engine.collectEnd() - engine.collectStart();
    // Half the window gives about half of the 10 files. No tile has a picture yet, so this part of
    // the count comes from time alone.
    scheduler.runUntil(engine.collectStart() + span / 2 + 0.001);
    EXPECT_NEAR(engine.totals().files, 5, 1);
    // Arrivals count once 80 % of the flight is over: all arrived before the window ends.
    admitAll();
    double arrived = 0;
    for (const auto& tile : engine.tiles())
        arrived = std::max(arrived, tile.arrive.start + 0.8 * tile.arrive.duration);
    // This guards the check that follows: the last arrival has to be clearly before the window's
    // end, or the full count could come from elapsed time and prove nothing about arrivals.
    ASSERT_LT(arrived + 0.05, engine.collectEnd());
    // The small extra time lets the counting task wake once more after the last arrival. Having
    // reached 10, it does not schedule itself again.
    scheduler.runUntil(arrived + 0.041);
    EXPECT_EQ(engine.totals().files, 10);
    EXPECT_EQ(scheduler.pending(), 0u);

    // The count of an older scene stops: one count runs however often scenes restart.
    startScene(items);
    scheduler.advance(0.2);
    startScene(items);
    startScene(items);
    scheduler.advance(0.5);
    // Three starts each began a count. The two older ones have woken by now, found their scene
    // replaced and stopped, so the latest is the one still waiting.
    EXPECT_EQ(scheduler.pending(), 1u);
}

TEST_F(SceneTest, KeepLiveExtendsOneWindow) {
    engine.keepLive(0.6);
    clock.time += 0.1;
    engine.keepLive(0.2);
    EXPECT_TRUE(engine.isAnimating());
    // The second call asks for an end at 0.3 s, before the first one's 0.6 s, and must not shorten
    // it. So the scene is still live at 0.55 s and no longer at 0.65 s.
    scheduler.advance(0.45);
    EXPECT_TRUE(engine.live());
    scheduler.advance(0.1);
    EXPECT_FALSE(engine.live());
    EXPECT_FALSE(engine.isAnimating());
    // One change for going live and one for stopping: the second keepLive falls into a running
    // window and announces nothing.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Published::live), 2);
}

TEST_F(SceneTest, ResetDuringSortingEmptiesTheScene) {
    auto items = makeItems(5);
    startScene(items);
    admitAll();
    engine.enqueue({sorted(items[0], food), sorted(items[1], food)});
    // The first file is released at this moment. The second is still queued, so the launch task is
    // waiting when the reset comes.
    scheduler.runUntil(engine.collectEnd());
    engine.setDropPoint(ScenePoint{5, 5});
    EXPECT_EQ(engine.stage(), Stage::sorting);
    engine.reset();
    EXPECT_EQ(engine.stage(), Stage::idle);
    EXPECT_TRUE(engine.tiles().empty());
    EXPECT_TRUE(engine.cards().empty());
    EXPECT_TRUE(engine.queue().empty());
    EXPECT_EQ(engine.totals(), SceneEngine::Totals{});
    EXPECT_EQ(engine.plan(), SceneLayout::Plan{});
    EXPECT_FALSE(engine.dropPoint());
    EXPECT_FALSE(engine.pumping());
    // The old launch task wakes and changes nothing; a new scene launches on its own.
    startScene(items);
    admitAll();
    engine.enqueue({sorted(items[2], travel)});
    // The old task's next wake-up also belongs to a scene that is gone. If it still launched, a
    // food card would stand beside travel and two files would be revealed.
    scheduler.runUntil(engine.collectEnd() + 0.1);
    EXPECT_EQ(engine.cards(), std::vector<Category>{travel});
    EXPECT_EQ(engine.revealedFiles(), 1);
}

} // namespace
} // namespace quorrel
