/*
 * Connects libde265 to libheif through a table of C callbacks. newDecoder makes the context that
 * the others receive as a plain pointer, pushData queues the coded units, decodeImage ends the
 * stream, decodes it and copies the picture into a new heif_image, and freeDecoder releases the
 * context. Failures travel back to libheif as heif_error values.
 */
#include "platform/media/HevcDecoder.h"

#include "platform/system/Processors.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorrel::HevcDecoder {

namespace {

constexpr heif_error kOk = {heif_error_Ok, heif_suberror_Unspecified, "Success"};

// heif_error keeps the pointer and not a copy, so `message` must outlive the call; the callers
// here pass string literals.
heif_error failure(const char* message) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

const char* name() {
    return "libde265 HEVC decoder, threaded";
}

// libheif takes the decoder with the highest number, and 0 means the format is not supported.
int priority(heif_compression_format format) {
    return format == heif_compression_HEVC ? 150 : 0; // libheif's own: 100
}

// libde265's worker threads for one picture: a picture rarely has more than a few rows of
// coding blocks ready at once, and the decodes of a sort already run side by side.
int workerThreads() {
    // Worked out once, on the first call, and kept for the process: 16 usable processors give 4,
    // two give 2.
    static const int threads =
        static_cast<int>(std::clamp<long>(Processors::current().usable(), 1, 4));
    return threads;
}

heif_error newDecoder(void** decoder) {
    de265_decoder_context* context = de265_new_decoder();
    if (!context)
        return failure("libde265 could not make a decoder");
    if (de265_start_worker_threads(context, workerThreads()) != DE265_OK) {
        // On this path libheif never receives the context, so it could not free it.
        de265_free_decoder(context);
        return failure("libde265 could not start its threads");
    }
    *decoder = context;
    return kOk;
}

void freeDecoder(void* decoder) {
    de265_free_decoder(static_cast<de265_decoder_context*>(decoder));
}

// libheif hands over NAL units, each after its size in four bytes, big-endian.
heif_error pushData(void* decoder, const void* data, std::size_t size) {
    auto* context = static_cast<de265_decoder_context*>(decoder);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t at = 0;
    while (at < size) {
        // `at` never exceeds `size`, so the subtraction cannot wrap. For ten bytes starting 00 00
        // 00 06, the length is 6 and `at` goes from 0 to 4 to 10, which ends the loop.
        if (size - at < 4)
            return failure("HEVC data ends inside a NAL size");
        // Each byte is widened before its shift; as an int, a first byte of 0x80 or more would not
        // fit after moving 24 bits.
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | std::size_t{bytes[at + 3]};
        at += 4;
        // Compared with what is left rather than by adding to `at`, so a large length cannot
        // overflow the test. A length equal to the rest is the normal last unit.
        if (length > size - at)
            return failure("HEVC NAL longer than its data");
        if (de265_push_NAL(context, bytes + at, static_cast<int>(length), 0, nullptr) != DE265_OK)
            return failure("libde265 refused a NAL");
        at += length;
    }
    return kOk;
}

// The colour description the stream carries (its VUI), which libheif uses where the file has
// none of its own; values libheif does not know are left unspecified.
void describeColour(const de265_image* picture, heif_image* image) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    // The colour description is an extra: without memory for it, the picture is still delivered.
    if (!nclx)
        return;
    heif_nclx_color_profile_set_color_primaries(
        nclx, static_cast<std::uint16_t>(de265_get_image_colour_primaries(picture)));
    heif_nclx_color_profile_set_transfer_characteristics(
        nclx, static_cast<std::uint16_t>(de265_get_image_transfer_characteristics(picture)));
    heif_nclx_color_profile_set_matrix_coefficients(
        nclx, static_cast<std::uint16_t>(de265_get_image_matrix_coefficients(picture)));
    nclx->full_range_flag = de265_get_image_full_range_flag(picture) != 0 ? 1 : 0;
    heif_image_set_nclx_color_profile(image, nclx);
    // The image has taken its own copy of the profile, so this one is freed here.
    heif_nclx_color_profile_free(nclx);
}

// A copy of libde265's picture in libheif's planes, with its colour description.
heif_error converted(const de265_image* picture, heif_image** out) {
    // The switch has no default: a format it does not list leaves this value in place and is
    // refused below.
    heif_chroma chroma = heif_chroma_undefined;
    switch (de265_get_chroma_format(picture)) {
    case de265_chroma_mono:
        chroma = heif_chroma_monochrome;
        break;
    case de265_chroma_420:
        chroma = heif_chroma_420;
        break;
    case de265_chroma_422:
        chroma = heif_chroma_422;
        break;
    case de265_chroma_444:
        chroma = heif_chroma_444;
        break;
    }
    if (chroma == heif_chroma_undefined)
        return failure("HEVC picture of an unknown chroma format");
    const bool mono = chroma == heif_chroma_monochrome;
    heif_image* image = nullptr;
    heif_error made = heif_image_create(
        de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
        mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
    if (made.code != heif_error_Ok)
        return made;
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    // Monochrome has only the Y plane. Sizes are asked for per plane because chroma may be
    // smaller: a 4:2:0 picture of 4032 by 3024 has Cb and Cr planes of 2016 by 1512.
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        const int bits = de265_get_bits_per_pixel(picture, c);
        int fromStride = 0;
        const std::uint8_t* from = de265_get_image_plane(picture, c, &fromStride);
        if (!from || width < 1 || height < 1 || bits < 1 || bits > 16) {
            // Until `out` is set at the end, the image belongs to this function, so each failure
            // inside the loop has to release it.
            heif_image_release(image);
            return failure("HEVC picture without a usable plane");
        }
        made = heif_image_add_plane(image, channels[c], width, height, bits);
        int toStride = 0;
        std::uint8_t* to = made.code == heif_error_Ok
                               ? heif_image_get_plane(image, channels[c], &toStride)
                               : nullptr;
        // Samples deeper than 8 bits take two bytes: a row 4032 wide at 10 bits has 8064 bytes.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * (bits > 8 ? 2 : 1);
        // Both strides must cover a full row, or the copy below would run from one row into the
        // next and past the end of the plane on the last.
        if (!to || static_cast<std::size_t>(toStride) < rowBytes ||
            static_cast<std::size_t>(fromStride) < rowBytes) {
            heif_image_release(image);
            return made.code != heif_error_Ok ? made : failure("HEVC plane of an unusable size");
        }
        // Rows are copied one by one because the two libraries may pad them differently; only
        // rowBytes of each are picture data.
        for (int y = 0; y < height; ++y)
            std::memcpy(to + static_cast<std::size_t>(y) * toStride,
                        from + static_cast<std::size_t>(y) * fromStride, rowBytes);
    }
    describeColour(picture, image);
    *out = image;
    return kOk;
}

heif_error decodeImage(void* decoder, heif_image** out) {
    auto* context = static_cast<de265_decoder_context*>(decoder);
    *out = nullptr;
    // Tells libde265 that no more data will come, so that it finishes the picture instead of
    // waiting for further units.
    if (de265_flush_data(context) != DE265_OK)
        return failure("libde265 could not end the stream");
    int more = 0;
    do {
        more = 0;
        // An error ends the loop but does not discard a picture copied in an earlier round; the
        // last line then still returns it as a success.
        if (de265_decode(context, &more) != DE265_OK)
            break;
        // The one picture of an image item: a later one (there should be none) replaces it.
        if (const de265_image* picture = de265_get_next_picture(context)) {
            if (*out) {
                // The earlier copy is freed before converted overwrites the pointer. Clearing it
                // also means that a failed conversion leaves null and not a released image.
                heif_image_release(*out);
                *out = nullptr;
            }
            const heif_error copied = converted(picture, out);
            // The picture belongs to libde265 and is valid only until this call, so it comes after
            // the copy, and before the error check so that both outcomes release it.
            de265_release_next_picture(context);
            if (copied.code != heif_error_Ok)
                return copied;
        }
    } while (more);
    return *out ? kOk : failure("HEVC data held no picture");
}

// The strictness setting is accepted and ignored; decoding runs the same either way.
void setStrictDecoding(void*, int) {}

// The fields are filled by position in the order libheif declares them, so entries cannot be
// swapped. The two nulls are the optional hooks for setting up and tearing down the plugin, which
// has no global state to prepare.
const heif_decoder_plugin kPlugin = {
    3,
    &name,
    nullptr,
    nullptr,
    &priority,
    &newDecoder,
    &freeDecoder,
    &pushData,
    &decodeImage,
    &setStrictDecoding,
    "libde265-threaded",
};

} // namespace

const heif_decoder_plugin& plugin() {
    return kPlugin;
}

bool install() {
    // libheif keeps this pointer instead of copying the table, which is why kPlugin has static
    // storage.
    return heif_register_decoder_plugin(&kPlugin).code == heif_error_Ok;
}

} // namespace quorrel::HevcDecoder
