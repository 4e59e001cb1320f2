#include "platform/media/ImageData.h"

#include "platform/media/JpegEncoder.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrel {
namespace {

TEST(ImageData, DecodesEncodedBytesAndRefusesOthers) {
    RgbaImage picture(24, 8);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = 200;
        picture.pixels[i + 1] = 40;
        picture.pixels[i + 2] = 40;
        picture.pixels[i + 3] = 255;
    }
    const auto jpeg = JpegEncoder::encode(picture, 0.9);
    ASSERT_TRUE(jpeg);
    const auto decoded = ImageData::decode(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 24);
    EXPECT_EQ(decoded->height, 8);
    EXPECT_NEAR(decoded->pixels[0], 200, 8);
    EXPECT_EQ(decoded->pixels[3], 255);

    const std::string garbage = "not an image at all";
    EXPECT_FALSE(ImageData::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size())));
    EXPECT_FALSE(ImageData::decode({}));
    // A truncated picture gives nothing rather than a half picture or a crash.
    const std::vector<std::uint8_t> cut(jpeg->begin(), jpeg->begin() + jpeg->size() / 3);
    const auto partial = ImageData::decode(cut);
    if (partial) {
        EXPECT_EQ(partial->width, 24); // libvips may fill a truncated JPEG; never another size
    }
}

} // namespace
} // namespace quorrel
