/*
 * Compares HEIC pictures decoded by the HevcDecoder plugin with the same files decoded by
 * libheif's own decoder, byte for byte. Each file is made from a synthetic picture, decoded twice,
 * once in a context that has the plugin registered, and flattened to bytes without row padding. A
 * second test feeds length-prefixed data straight to the plugin's functions, with no file or
 * context, to check which sizes it accepts.
 */
#include "platform/media/HevcDecoder.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorrel {
namespace {

// A failed decode leaves `image` null and the reason in `error`, so check `error` before using the
// image.
struct Decoded {
    heif_error error{};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image{nullptr, &heif_image_release};
};

// The file's primary picture as libheif gives it, in RGB planes (interleaved RGBA with alpha),
// decoded by libheif's own HEVC decoder or, with `ours`, by the plugin.
Decoded decode(const std::filesystem::path& file, bool ours) {
    Decoded out;
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    if (ours)
        heif_register_decoder(context.get(), &HevcDecoder::plugin());
    out.error = heif_context_read_from_file(context.get(), file.c_str(), nullptr);
    heif_image_handle* handle = nullptr;
    if (out.error.code == heif_error_Ok)
        out.error = heif_context_get_primary_image_handle(context.get(), &handle);
    if (out.error.code != heif_error_Ok)
        return out;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* image = nullptr;
    // With alpha the result is one interleaved plane, otherwise separate R, G and B planes;
    // contents() handles both by asking for each channel in turn.
    out.error = heif_decode_image(handle, &image, heif_colorspace_RGB,
                                  alpha ? heif_chroma_interleaved_RGBA : heif_chroma_444, nullptr);
    out.image.reset(image);
    heif_image_handle_release(handle);
    return out;
}

// Every row of every channel the picture has, as bytes.
std::vector<std::uint8_t> contents(const heif_image* image) {
    std::vector<std::uint8_t> bytes;
    for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha,
                                 heif_channel_interleaved}) {
        if (!heif_image_has_channel(image, channel))
            continue;
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
        const int width = heif_image_get_width(image, channel);
        const int height = heif_image_get_height(image, channel);
        const int bits = heif_image_get_bits_per_pixel(image, channel);
        // Bytes in a row without padding: 640 pixels take 1280 bytes at 16 bits and 2560 at 32.
        // Rows can be padded up to `stride`, and the padding need not match between decoders, so
        // it is left out.
        const std::size_t row = static_cast<std::size_t>(width) * ((bits + 7) / 8);
        for (int y = 0; y < height; ++y)
            bytes.insert(bytes.end(), plane + static_cast<std::size_t>(y) * stride,
                         plane + static_cast<std::size_t>(y) * stride + row);
    }
    return bytes;
}

// Several rows of coding blocks (the rows worker threads share out), smooth and sharp parts.
RgbaImage picture(int width, int height, bool seeThrough) {
    return fixtures::makeImage(width, height, [=](int x, int y) {
        const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / width);
        const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / height);
        // Squares of 16 pixels give the sharp edges. With `seeThrough`, alpha is 0 in the left
        // third: x below 213 at width 640.
        const std::uint32_t b = (x / 16 + y / 16) % 2 ? 200u : 30u;
        const std::uint32_t a = seeThrough && x < width / 3 ? 0u : 255u;
        return r << 24 | g << 16 | b << 8 | a;
    });
}

TEST(HevcDecoder, DecodesThePixelsOfLibheifsOwnDecoder) {
    const heif_decoder_descriptor* first = nullptr;
    // If the plugin is already the first HEVC decoder listed, both decodes could run it and the
    // comparison would prove nothing.
    if (heif_get_decoder_descriptors(heif_compression_HEVC, &first, 1) == 1 &&
        std::strcmp(heif_decoder_descriptor_get_id_name(first), HevcDecoder::plugin().id_name) == 0)
        GTEST_SKIP() << "the plugin already serves every context of this process";
    fixtures::TempDir dir;
    // Chroma 4:2:0 and 4:4:4, an alpha plane (monochrome), deeper samples, a size that is not a
    // whole number of coding blocks.
    const struct {
        const char* name;
        const char* options;
        int width, height;
        bool alpha;
    } cases[] = {
        {"420.heic", "", 640, 480, false},  {"444.heic", "[subsample_mode=off]", 640, 480, false},
        {"alpha.heic", "", 640, 480, true}, {"ten.heic", "[bitdepth=10]", 640, 480, false},
        {"odd.heic", "", 333, 201, false},
    };
    for (const auto& c : cases) {
        const auto file = dir / c.name;
        // The save options go after the name, as in 444.heic[subsample_mode=off]; the decodes
        // below open the plain path.
        const std::string target = file.string() + c.options;
        ASSERT_TRUE(fixtures::saveImage(picture(c.width, c.height, c.alpha), target, 0, !c.alpha))
            << c.name;
        const Decoded own = decode(file, false);
        const Decoded ours = decode(file, true);
        ASSERT_EQ(own.error.code, heif_error_Ok) << c.name << ": " << own.error.message;
        ASSERT_EQ(ours.error.code, heif_error_Ok) << c.name << ": " << ours.error.message;
        EXPECT_EQ(heif_image_get_chroma_format(ours.image.get()),
                  heif_image_get_chroma_format(own.image.get()))
            << c.name;
        const std::vector<std::uint8_t> ownBytes = contents(own.image.get());
        // Two empty results would compare equal, so this makes sure there are pixels to compare.
        EXPECT_FALSE(ownBytes.empty()) << c.name;
        EXPECT_TRUE(contents(ours.image.get()) == ownBytes) << c.name;
    }
}

// NAL units come after their size in four bytes; a size past the end of the data, or a size cut
// short, is refused before anything is read beyond the data.
TEST(HevcDecoder, RefusesNalSizesPastTheData) {
    const heif_decoder_plugin& plugin = HevcDecoder::plugin();
    const struct {
        // Sizes are big-endian: 0, 0, 0, 2 announces two bytes. The fourth case announces 3 with 2
        // left, and the fifth ends in half a size. In the last, 4 + 0xffffffff wraps to 3 in 32
        // bits, so a bounds check on a 32-bit sum would let it through.
        std::vector<std::uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {{}, true},
        {{0, 0, 0, 2, 0x40, 0x01}, true},
        {{0, 0, 0, 2, 0x40, 0x01, 0, 0, 0, 2, 0x42, 0x01}, true},
        {{0, 0, 0, 3, 0x40, 0x01}, false},
        {{0, 0, 0, 2, 0x40, 0x01, 0, 0}, false},
        {{0xff, 0xff, 0xff, 0xff, 0x40}, false},
    };
    for (const auto& c : cases) {
        void* decoder = nullptr;
        // Each case gets a decoder of its own, so bytes kept from one push cannot affect the next;
        // it is freed after a refused push too.
        ASSERT_EQ(plugin.new_decoder(&decoder).code, heif_error_Ok);
        const heif_error pushed = plugin.push_data(decoder, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(pushed.code == heif_error_Ok, c.accepted) << c.bytes.size();
        plugin.free_decoder(decoder);
    }
}

} // namespace
} // namespace quorrel
