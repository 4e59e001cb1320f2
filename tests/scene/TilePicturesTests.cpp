// glib names a field "signals", which Qt defines as a keyword: the fixtures come first.
#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

#include "scene/CanberraSounds.h"
#include "scene/SceneEngineObject.h"
#include "scene/SceneFakes.h"
#include "scene/TileImage.h"
#include "scene/TilePictureLoader.h"
#include "scene/TilePictures.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace quorrel {
namespace {

MediaItem itemAt(std::int64_t id, const std::filesystem::path& url, MediaKind kind) {
    MediaItem item;
    item.id = id;
    item.url = url;
    item.kind = kind;
    return item;
}

// Takes fractions of the width and height, so one sample point fits any tile size: 0.5 of 120 is
// column 60. Fractions must stay below 1, because 1.0 would index one past the last pixel.
QRgb pixel(const QImage& image, double fx, double fy) {
    return image.pixel(static_cast<int>(fx * image.width()), static_cast<int>(fy * image.height()));
}

TEST(TilePictures, BadgeTextAndPastels) {
    struct Case {
        const char* file;
        const char* badge;
        QRgb colour;
    };
    // The badge is the last extension in capitals, cut to five characters: "x.tar.gz" gives GZ and
    // "notes.markdown" gives MARKD. Without an extension it is FILE. README, photo.jpg and
    // main.cpp share one colour, the one for extensions without a pastel of their own.
    const Case cases[] = {
        {"README", "FILE", 0xFFCFC6DA},          {"x.tar.gz", "GZ", 0xFFFFE29A},
        {"notes.markdown", "MARKD", 0xFFA9D4F5}, {"deck.Key", "KEY", 0xFFFFC3A6},
        {"sheet.xlsx", "XLSX", 0xFFA8E6CF},      {"photo.jpg", "JPG", 0xFFCFC6DA},
        {"font.ttf", "TTF", 0xFFE8B4A0},         {"main.cpp", "CPP", 0xFFCFC6DA},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TilePictures::badgeText(c.file), c.badge) << c.file;
        EXPECT_EQ(TilePictures::pastelFor(c.file).rgba(), c.colour) << c.file;
    }
}

TEST(TilePictures, FramesAudioBarsAndBlankTiles) {
    const QImage audio = TilePictures::framedTile(nullptr, 120, true);
    ASSERT_EQ(audio.size(), QSize(120, 120));
    EXPECT_EQ(qAlpha(audio.pixel(0, 0)), 0);            // rounded corner
    EXPECT_EQ(audio.pixel(60, 2), qRgb(255, 255, 255)); // white frame
    // Dark ground, the pink fifth bar across the middle.
    EXPECT_EQ(pixel(audio, 0.2, 0.5), QColor::fromRgbF(0.23f, 0.14f, 0.2f).rgb());
    // The frame takes 4.2 on either side, leaving 111.6. Bars and equal gaps share the middle 60
    // percent in 13 widths of about 5.15. The fifth bar follows four bars and four gaps, so its
    // middle is 4.2 + 22.32 + 41.2 + 2.6, about column 70.
    const double inner = 120 - 2 * 4.2;
    const double bar = 0.6 * inner / 13;
    const int fifth = static_cast<int>(4.2 + 0.2 * inner + 8 * bar + bar / 2);
    EXPECT_EQ(audio.pixel(fifth, 60), QColor::fromRgbF(1.0f, 0.56f, 0.7f).rgb());

    const QImage blank = TilePictures::framedTile(nullptr, 120, false);
    EXPECT_EQ(pixel(blank, 0.5, 0.5), QColor::fromRgbF(1.0f, 0.96f, 0.98f).rgb());

    QImage red(40, 20, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // A 40 by 20 picture fitted into a 72 pixel square would leave bands above and below, and the
    // sample at row 7 would miss the red. It is red only if the picture is scaled to cover the
    // tile and its sides are cropped.
    const QImage photo = TilePictures::framedTile(&red, 72, false);
    ASSERT_EQ(photo.size(), QSize(72, 72));
    EXPECT_EQ(pixel(photo, 0.5, 0.5), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(photo, 0.5, 0.1), qRgb(255, 0, 0)); // filled, not fitted
    // A side of zero gives a null image, not an empty tile.
    EXPECT_TRUE(TilePictures::framedTile(nullptr, 0, false).isNull());
}

TEST(TilePictures, PicturesByKind) {
    fixtures::TempDir dir;
    const auto pdf = dir.path() / "letter.pdf";
    fixtures::writePdf(pdf, {"HELLO"});
    const auto broken = dir.path() / "broken.jpg";
    fixtures::writeBytes(broken, "not a picture");
    const auto photo = dir.path() / "green.jpg";
    // The colour is read as red, green, blue, alpha: green 0xC0, or 192, at full opacity. JPEG is
    // lossy, so the checks on the centre pixel use wide limits instead of exact values.
    ASSERT_TRUE(fixtures::saveImage(fixtures::solidImage(400, 300, 0x00C000FF), photo));
    const auto brokenVideo = dir.path() / "broken.mp4";
    fixtures::writeBytes(brokenVideo, "not a video");

    struct Case {
        MediaItem item;
        bool final;
    };
    // The checks after the loop pick entries by position, so keep this order; position 4 is the
    // green photo although its id is 5. A photo or video that can't be decoded still gets a tile
    // but is not final. The song and the archive are never written to disk, and their tiles are
    // final all the same.
    const Case cases[] = {
        {itemAt(0, dir.path() / "song.mp3", MediaKind::audio), true},
        {itemAt(1, pdf, MediaKind::document), true},
        {itemAt(2, dir.path() / "archive.zip", MediaKind::document), true},
        {itemAt(3, broken, MediaKind::photo), false},
        {itemAt(5, photo, MediaKind::photo), true},
        {itemAt(4, brokenVideo, MediaKind::video), false},
    };
    for (const Case& c : cases) {
        auto picture = TilePictures::tilePicture(c.item, 120, 0.3, {});
        EXPECT_EQ(picture.image.size(), QSize(120, 120)) << c.item.url;
        EXPECT_EQ(picture.final, c.final) << c.item.url;
    }
    // The photo fills the tile.
    const QRgb centre =
        pixel(TilePictures::tilePicture(cases[4].item, 120, 0.3, {}).image, 0.5, 0.5);
    EXPECT_LT(qRed(centre), 40);
    EXPECT_GT(qGreen(centre), 150);
    // A document without a preview shows its theme icon.
    QImage red(64, 64, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // Icons are keyed by extension with its dot. The same tile is made again without icons below,
    // which proves that the red came from the icon and not from the card.
    const TilePictures::Icons icons = {{".zip", red}};
    const QImage zip = TilePictures::tilePicture(cases[2].item, 120, 0.3, icons).image;
    EXPECT_EQ(pixel(zip, 0.5, 0.4), qRgb(255, 0, 0));
    EXPECT_NE(pixel(TilePictures::tilePicture(cases[2].item, 120, 0.3, {}).image, 0.5, 0.4),
              qRgb(255, 0, 0));
    // The PDF card shows the white page over the pastel card; the badge is pink.
    auto card = TilePictures::tilePicture(cases[1].item, 120, 0.3, {}).image;
    EXPECT_EQ(qRed(pixel(card, 0.5, 0.4)), 255);
    EXPECT_EQ(qGreen(pixel(card, 0.5, 0.4)), 255);
}

// The picture maker runs on worker threads, so its counters are atomic. The delivery callback
// fills plain vectors, which is sound only because it runs on the context's thread, as onMain
// records. The vectors and the context are declared before the loader and so outlive it.
TEST(TilePictureLoader, AtMostFourAtOnceAndOnTheMainThread) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::int64_t> delivered;
    std::vector<bool> onMain;
    QObject context;
    TilePictureLoader loader(
        &context,
        [&](std::uint64_t generation, std::int64_t fileID, TileImageRef image, bool final) {
            EXPECT_EQ(generation, 7u);
            EXPECT_TRUE(image);
            EXPECT_TRUE(final);
            delivered.push_back(fileID);
            onMain.push_back(QThread::currentThread() == context.thread());
        },
        [&](const MediaItem& item, int side, double, const TilePictures::Icons&) {
            int now = ++running;
            int seen = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once this thread has stored its count or another has recorded one at least as high.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Keeps jobs overlapping; if each finished at once, the maximum could stay low even
            // with no limit in place.
            QThread::msleep(5);
            --running;
            // Odd ids give no picture at all and are dropped.
            if (item.id % 2 == 1)
                return TilePictures::Picture{};
            return TilePictures::Picture{QImage(side, side, QImage::Format_ARGB32), true};
        });
    std::vector<MediaItem> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(itemAt(i, "/x.jpg", MediaKind::photo));
    loader.load(7, items, 72);
    // Waiting covers the making only. Processing events afterwards runs the deliveries queued for
    // this thread, so both must come before the checks.
    loader.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_LE(most.load(), 4);
    // Workers finish in any order, so ids are sorted before comparing. Of 12 items the six even
    // ids remain. That check also keeps the all_of below from passing on an empty list.
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<std::int64_t>{0, 2, 4, 6, 8, 10}));
    EXPECT_TRUE(std::all_of(onMain.begin(), onMain.end(), [](bool b) { return b; }));
}

TEST(CanberraSounds, EventNamesVolumesAndQuietFailure) {
    EXPECT_EQ(CanberraSounds::eventFor("Pop"), "message");
    EXPECT_EQ(CanberraSounds::eventFor("Glass"), "complete");
    EXPECT_EQ(CanberraSounds::eventFor("Basso"), "");
    // Volume becomes 20 times the base ten logarithm: 0.25 gives -12.04. Zero has no finite
    // logarithm and is given as -100.00.
    EXPECT_EQ(CanberraSounds::decibels(0.25), "-12.04");
    EXPECT_EQ(CanberraSounds::decibels(1), "0.00");
    EXPECT_EQ(CanberraSounds::decibels(0), "-100.00");
    // Without a sound server nothing plays and nothing fails.
    CanberraSounds sounds;
    sounds.play("Pop", 0.25);
    // "Basso" maps to no event name, so this covers playing a sound that has none.
    sounds.play("Basso", 1);
}

TEST(SceneEngineObject, AnnouncesTheStageAndStopsItsPicturesWhenDestroyed) {
    fixtures::TempDir dir;
    std::vector<MediaItem> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(
            itemAt(i, dir.path() / ("song" + std::to_string(i) + ".mp3"), MediaKind::audio));
    // Declared outside the inner scope because the connected lambda holds it by reference and may
    // be called until the scene is destroyed. The final check for one change therefore covers
    // destruction too.
    int stages = 0;
    {
        SceneEngineObject scene;
        QObject::connect(&scene, &SceneEngineObject::stageChanged, [&] { ++stages; });
        scene.start(items, {100, 100}, {1280, 800});
        EXPECT_EQ(scene.stageName(), "collecting");
        EXPECT_TRUE(scene.isAnimating());
        // Thumbnails are framed for tiles that want one.
        QImage thumb(10, 10, QImage::Format_ARGB32);
        thumb.fill(Qt::blue);
        // The ids run from 0 to 29, so 3 finds a tile and 999 matches none. The unknown id must be
        // passed over without upsetting the picture beside it.
        scene.setPictures({{3, thumb}, {999, thumb}});
        EXPECT_TRUE(scene.engine().tiles()[3].hasPicture);
        EXPECT_EQ(scene.engine().launched(), 1);
    } // pictures still being made are neither delivered nor waited for beyond the running ones
    EXPECT_EQ(stages, 1);
}

} // namespace
} // namespace quorrel
