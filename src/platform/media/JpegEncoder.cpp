/*
 * Compresses an RGBA picture into JPEG bytes in memory through libjpeg, one row at a time. encode
 * rejects unusable input, sets up the compressor, then feeds it rows whose colours are already
 * multiplied by alpha. libjpeg's stock handler ends the process on a fatal error, so onError jumps
 * back into encode instead, which then returns no value.
 */
#include "platform/media/JpegEncoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace quorrel::JpegEncoder {

namespace {

// base must stay the first member: libjpeg hands back only a pointer to it, which onError casts to
// the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr, int) {} // warnings are not printed

} // namespace

std::optional<std::vector<std::uint8_t>> encode(const RgbaImage& image, double quality) {
    if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) *
                                                    static_cast<std::size_t>(image.height) * 4)
        return std::nullopt;
    // clamp would pass NaN through to lround; infinities also end up at 0 here, not at 1.
    if (!std::isfinite(quality))
        quality = 0;
    const int level = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));

    // Everything the error path touches lives outside the setjmp frame.
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);

    // jpeg_std_error fills in every handler, so the replacements must follow it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, level, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* in = image.row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < image.width; ++x, in += 4) {
            // Adding 127 rounds to nearest: colour 100 at alpha 129 gives 13027 / 255 = 51, where
            // plain division gives 50.
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x) * 3 + c] =
                    static_cast<JSAMPLE>((in[c] * alpha + 127) / 255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Only after jpeg_finish_compress do buffer and size describe the complete output.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

} // namespace quorrel::JpegEncoder
