/*
 * Pins the fixed palette colours and the ends of the ink gradient, then checks that the colours
 * drawn for a category equal its hex pair. The second test mixes categories named by hand with
 * loops over the catalogue's lists, so a value added to one of those lists is covered without an
 * edit here.
 */
#include "kit/Palette.h"

#include "catalogue/FileGroup.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrel {
namespace {

TEST(Palette, ValuesAndGradient) {
    // rgb() carries alpha in its top byte; the mask drops it so that only the 24 colour bits are
    // compared.
    EXPECT_EQ(Palette::ink.rgb() & 0xFFFFFF, 0x2A1A22u);
    EXPECT_EQ(Palette::accent, Palette::shadow);
    // Tight enough to reject alpha rounded to 8 bits: 219/255 is about 0.8588, more than 1e-4
    // away.
    EXPECT_NEAR(Palette::card.alphaF(), 0.86, 1e-4);
    EXPECT_EQ(Palette::card.red(), 255);
    const QLinearGradient gradient = Palette::inkGradient(QRectF(10, 20, 100, 40));
    EXPECT_EQ(gradient.start(), QPointF(10, 20));
    EXPECT_EQ(gradient.finalStop(), QPointF(110, 60));
    ASSERT_EQ(gradient.stops().size(), 2);
    EXPECT_EQ(gradient.stops().front().second, Palette::pink);
    EXPECT_EQ(gradient.stops().back().second, Palette::accent);
}

// The pairs themselves are checked in CategoryColorTests; here, that the colours drawn are
// those pairs, opaque.
TEST(Palette, CategoryColorsAreTheirHexPairsOpaque) {
    std::vector<Category> categories = {Category::screenshots(), Category::music(),
                                        Category::sounds(), Category::duplicates(),
                                        Category::custom("Dogs")};
    for (const Theme theme : allThemes)
        categories.push_back(Category::theme(theme));
    for (const VideoType type : allVideoTypes)
        categories.push_back(Category::video(type));
    for (const FileGroup group : allFileGroups)
        categories.push_back(Category::files(group));
    for (const Category& category : categories) {
        const ColorHexPair hex = colorHex(category);
        const ColorPair pair = colors(category);
        EXPECT_EQ(pair.strong.rgb() & 0xFFFFFF, hex.strong) << category.key();
        EXPECT_EQ(pair.light.rgb() & 0xFFFFFF, hex.light) << category.key();
        EXPECT_EQ(pair.strong.alpha(), 255) << category.key();
    }
}

} // namespace
} // namespace quorrel
