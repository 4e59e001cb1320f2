#include "app/ThumbnailProvider.h"

#include <QColor>
#include <gtest/gtest.h>

#include <memory>

namespace quorrel {
namespace {

// A rounded thumbnail is cut at the pixel size asked for, its corner radius growing with it,
// so a screen with twice the pixels gets the same rounding at twice the detail.
TEST(ThumbnailProvider, RoundsAtTheRequestedPixels) {
    auto store = std::make_shared<ThumbnailStore>();
    QImage wide(80, 40, QImage::Format_RGB32);
    wide.fill(QColor(0, 200, 0));
    store->put(5, wide);
    ThumbnailProvider provider(store);
    struct Case {
        const char* id;
        QSize requested;
        int side;
        bool cornerProbeClear; // pixel (3, 3)
    };
    const Case cases[] = {
        {"5?side=36&radius=8", {}, 36, false}, // (3, 3) lies inside a corner of 8
        {"5?side=36&radius=8", {72, 72}, 72, true},
        {"art?side=36&radius=8", {72, 72}, 72, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QSize size;
        const QImage image = provider.requestImage(c.id, &size, c.requested);
        ASSERT_EQ(image.size(), QSize(c.side, c.side));
        EXPECT_EQ(size, image.size());
        EXPECT_EQ(image.pixelColor(3, 3).alpha() == 0, c.cornerProbeClear);
        EXPECT_EQ(image.pixelColor(0, c.side / 2).alpha(), 255); // the middle of an edge
    }
    EXPECT_TRUE(provider.requestImage("6?side=36&radius=8", nullptr, {}).isNull());
}

} // namespace
} // namespace quorrel
