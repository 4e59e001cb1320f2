#include "platform/media/ImageResampler.h"

#include "support/PixelDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace quorrel {
namespace {

// A photo-like opaque picture: smooth gradients with some grain and a sharp edge.
RgbaImage photo(int width, int height) {
    RgbaImage image(width, height);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            const int edge = x > width / 2 ? 90 : 0;
            p[0] =
                static_cast<std::uint8_t>(std::clamp(40 + 150 * x / width + grain(random), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(30 + 120 * y / height + edge, 0, 255));
            p[2] = static_cast<std::uint8_t>(
                std::clamp(200 - 100 * (x + y) / (width + height) + grain(random), 0, 255));
            p[3] = 255;
        }
    return image;
}

TEST(ImageResampler, EightBitAndFloatResizesAgreeOnOpaquePictures) {
    // Reductions by less than 4 (filter only), and by more along sides whose size the whole
    // factor divides or does not (a box shrink first, on one side or both).
    struct Case {
        int pictureWidth, pictureHeight, width, height;
    };
    for (auto [pictureWidth, pictureHeight, width, height] :
         {Case{613, 411, 256, 172}, Case{613, 411, 97, 65}, Case{613, 411, 224, 224},
          Case{600, 400, 100, 66}, Case{600, 400, 37, 25}}) {
        const RgbaImage image = photo(pictureWidth, pictureHeight);
        const auto floats = ImageResampler::resizedPremultiplied(image, width, height);
        const auto bytes = ImageResampler::resized(image, width, height);
        ASSERT_TRUE(floats && bytes);
        ASSERT_EQ(bytes->width, width);
        ASSERT_EQ(bytes->height, height);
        const auto [most, mean] = fixtures::difference(*floats, *bytes);
        EXPECT_LE(most, 3) << width << "x" << height;
        EXPECT_LT(mean, 0.6) << width << "x" << height;

        // Packed RGB rows with padding that is not a whole pixel, read in place.
        const std::size_t stride = image.width * 3 + 5;
        std::vector<std::uint8_t> rgb(stride * image.height, 0);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[y * stride + x * 3 + c] = image.row(y)[x * 4 + c];
        const auto fromRgb = ImageResampler::resized(rgb.data(), image.width, image.height, stride,
                                                     3, width, height);
        ASSERT_TRUE(fromRgb);
        EXPECT_LE(fixtures::difference(*bytes, *fromRgb).largest, 1);
        for (std::size_t i = 3; i < fromRgb->pixels.size(); i += 4)
            ASSERT_EQ(fromRgb->pixels[i], 255);

        // Three planes, each with its own row padding, read in place: the same pixels.
        std::array<std::vector<std::uint8_t>, 3> planes;
        ImageResampler::Planes view;
        for (int c = 0; c < 3; ++c) {
            const std::size_t planeStride = image.width + 3 * c;
            planes[c].assign(planeStride * image.height, 0);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    planes[c][y * planeStride + x] = image.row(y)[x * 4 + c];
            view.pixels[c] = planes[c].data();
            view.strides[c] = planeStride;
        }
        const auto fromPlanes =
            ImageResampler::resized(view, image.width, image.height, width, height);
        ASSERT_TRUE(fromPlanes);
        EXPECT_EQ(fromPlanes->pixels, fromRgb->pixels) << width << "x" << height;
    }
}

TEST(ImageResampler, FlatStaysFlatAndOvershootClampsAtEverySize) {
    // Reductions by large factors the box shrink cannot take (a prime side), enlargements, and
    // pictures smaller than the filter's reach, whose taps run past both edges.
    struct Case {
        int pictureWidth, pictureHeight, width, height;
    };
    for (auto [pictureWidth, pictureHeight, width, height] :
         {Case{613, 411, 256, 172}, Case{4001, 3, 64, 1}, Case{7, 5, 500, 333}, Case{1, 1, 3, 2},
          Case{2, 2, 1, 1}, Case{37, 1, 5, 1}, Case{3, 997, 2, 45}}) {
        RgbaImage colour(pictureWidth, pictureHeight);
        for (std::size_t i = 0; i < colour.pixels.size(); i += 4) {
            colour.pixels[i] = 200;
            colour.pixels[i + 1] = 13;
            colour.pixels[i + 2] = 77;
            colour.pixels[i + 3] = 255;
        }
        const auto out = ImageResampler::resized(colour, width, height);
        ASSERT_TRUE(out) << pictureWidth << "x" << pictureHeight;
        ASSERT_EQ(out->width, width);
        ASSERT_EQ(out->height, height);
        for (std::size_t i = 0; i < out->pixels.size(); i += 4)
            ASSERT_TRUE(out->pixels[i] == 200 && out->pixels[i + 1] == 13 &&
                        out->pixels[i + 2] == 77 && out->pixels[i + 3] == 255)
                << pictureWidth << "x" << pictureHeight << " to " << width << "x" << height
                << " at " << i / 4;
    }

    // A white square on black enlarged four times: the filter rings past both ends of the
    // range at the square's edges, and those sums clamp to white and black instead of wrapping.
    RgbaImage square(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t v = x >= 5 && x < 15 && y >= 5 && y < 15 ? 255 : 0;
            std::uint8_t* p = square.row(y) + x * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    const auto big = ImageResampler::resized(square, 80, 80);
    ASSERT_TRUE(big);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const int v = big->row(y)[x * 4];
            // Past the filter's reach of three pixels from the edges.
            const bool inside = x >= 32 && x < 48 && y >= 32 && y < 48;
            const bool outside = x < 8 || x >= 72 || y < 8 || y >= 72;
            if (inside) {
                ASSERT_EQ(v, 255) << x << "," << y;
            }
            if (outside) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
        }
    EXPECT_EQ(big->row(40)[22 * 4], 255); // the ring just inside the edge, over white
    EXPECT_EQ(big->row(40)[17 * 4], 0);   // and just outside it, under black
}

TEST(ImageResampler, TransparentPicturesKeepThePremultipliedPath) {
    RgbaImage image = photo(120, 80);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width / 3; ++x)
            image.row(y)[x * 4 + 3] = 0;
    const auto floats = ImageResampler::resizedPremultiplied(image, 40, 27);
    const auto chosen = ImageResampler::resized(image, 40, 27);
    const auto inPlace = ImageResampler::resized(image.pixels.data(), 120, 80, 120 * 4, 4, 40, 27);
    ASSERT_TRUE(floats && chosen && inPlace);
    EXPECT_EQ(chosen->pixels, floats->pixels);
    EXPECT_EQ(inPlace->pixels, floats->pixels);
    EXPECT_FALSE(ImageResampler::resized(image, 0, 27));
    EXPECT_FALSE(ImageResampler::resized(nullptr, 120, 80, 480, 4, 40, 27));
    EXPECT_FALSE(ImageResampler::resized(image.pixels.data(), 120, 80, 479, 4, 40, 27));
    const std::vector<std::uint8_t> plane(120 * 80, 9);
    ImageResampler::Planes planes{{plane.data(), plane.data(), nullptr}, {120, 120, 120}};
    EXPECT_FALSE(ImageResampler::resized(planes, 120, 80, 40, 27));
    planes.pixels[2] = plane.data();
    planes.strides[1] = 119;
    EXPECT_FALSE(ImageResampler::resized(planes, 120, 80, 40, 27));
}

} // namespace
} // namespace quorrel
