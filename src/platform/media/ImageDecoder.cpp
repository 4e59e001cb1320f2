#include "platform/media/ImageDecoder.h"

#include "platform/LibraryLog.h"
#include "platform/media/HevcDecoder.h"
#include "platform/media/ImageResampler.h"
#include "platform/media/LanczosFilter.h"
#include "platform/media/Vips.h"
#include "platform/system/MemoryBudget.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>

#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <vips/vips.h>

namespace quorrel::ImageDecoder {

namespace {

// Camera RAW files go to libraw: libvips would read a DNG or a TIFF-based RAW as its embedded
// preview.
bool isCameraRaw(const std::filesystem::path& file) {
    static constexpr std::array<const char*, 16> extensions = {
        "dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf",
        "sr2", "raf", "orf", "rw2", "pef", "srw", "raw", "3fr"};
    std::string ext = file.extension().string();
    if (ext.size() < 2)
        return false;
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// Bytes of the file read at an offset; short reads leave the rest unread.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& file) : m_in(file, std::ios::binary) {}
    // The `size` bytes at `offset`, or nothing when the file ends before them.
    bool read(std::uint64_t offset, unsigned char* out, std::size_t size) {
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(
            m_in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size)));
    }

private:
    std::ifstream m_in;
};

unsigned bigEndian16(const unsigned char* bytes) {
    return (unsigned{bytes[0]} << 8) | bytes[1];
}
std::uint32_t littleEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[1]} << 8) | bytes[0];
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

// libjpeg keeps every coefficient of the picture (two bytes each) when it cannot decode the
// picture in one pass: a progressive frame, or a sequential one whose first scan does not hold
// every component. Markers are walked from the start to the first scan.
std::int64_t jpegCoefficientBytes(FileBytes& in, std::int64_t width, std::int64_t height) {
    struct Component {
        int across, down;
    };
    std::vector<Component> components;
    bool progressive = false;
    std::uint64_t at = 2;
    unsigned char bytes[16];
    for (int markers = 0; markers < 10000; ++markers) {
        if (!in.read(at, bytes, 2) || bytes[0] != 0xff)
            return 0;
        const unsigned marker = bytes[1];
        if (marker == 0xff) { // fill
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || !in.read(at + 2, bytes, 2))
            return 0;
        const unsigned length = bigEndian16(bytes);
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && components.empty()) {
            if (!in.read(at + 4, bytes, 6))
                return 0;
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            if (const unsigned rows = bigEndian16(bytes + 1))
                height = rows;
            if (const unsigned columns = bigEndian16(bytes + 3))
                width = columns;
            const int count = bytes[5];
            for (int c = 0; c < count; ++c) {
                if (!in.read(at + 10 + 3 * static_cast<std::uint64_t>(c), bytes, 3))
                    return 0;
                components.push_back({std::max(1, bytes[1] >> 4), std::max(1, bytes[1] & 15)});
            }
            if (components.empty())
                return 0;
        } else if (marker == 0xda) {
            if (components.empty() || !in.read(at + 4, bytes, 1))
                return 0;
            if (!progressive && bytes[0] >= components.size())
                return 0; // one pass: a few rows of blocks at a time
            break;
        }
        at += 2 + length;
    }
    if (components.empty())
        return 0;
    int maxAcross = 1;
    int maxDown = 1;
    for (const Component& c : components) {
        maxAcross = std::max(maxAcross, c.across);
        maxDown = std::max(maxDown, c.down);
    }
    std::int64_t coefficients = 0;
    for (const Component& c : components) {
        const std::int64_t blocksAcross = ceilDiv(ceilDiv(width * c.across, maxAcross), 8);
        const std::int64_t blocksDown = ceilDiv(ceilDiv(height * c.down, maxDown), 8);
        coefficients +=
            ceilDiv(blocksAcross, c.across) * c.across * ceilDiv(blocksDown, c.down) * c.down * 64;
    }
    return coefficients * 2;
}

// libpng gives an interlaced picture only whole: libvips holds all of it, in 8 or 16 bits a
// sample, an alpha band added for a transparent colour.
std::int64_t pngInterlacedBytes(FileBytes& in, std::int64_t width, std::int64_t height) {
    unsigned char header[17];
    if (!in.read(12, header, 17) || std::memcmp(header, "IHDR", 4) != 0 || header[16] != 1)
        return 0;
    const int depth = header[12];
    const int colourType = header[13];
    const int bands = colourType == 4 ? 2 : colourType == 0 ? 2 : 4;
    return width * height * bands * (depth == 16 ? 2 : 1);
}

// libwebp holds a lossless picture whole (four bytes a pixel), the alpha plane of a lossy one,
// and libvips an animation's canvas beside its frame.
std::int64_t webpBytes(FileBytes& in, std::int64_t width, std::int64_t height) {
    const std::int64_t pixels = width * height;
    unsigned char chunk[8];
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 64 && in.read(at, chunk, 8); ++chunks) {
        const std::string_view type(reinterpret_cast<const char*>(chunk), 4);
        const std::uint32_t size = littleEndian32(chunk + 4);
        if (type == "VP8 ")
            return 0;
        if (type == "VP8L")
            return pixels * 4;
        if (type == "ALPH")
            return pixels * 2;
        if (type == "VP8X") {
            unsigned char flags = 0;
            if (!in.read(at + 8, &flags, 1))
                return 0;
            if (flags & 0x02) // animated
                return pixels * 8;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

std::optional<MemoryBudget::Share> workingShare(std::int64_t bytes, bool refuseOverBudget) {
    MemoryBudget& budget = MemoryBudget::pictures();
    const auto megabytes = [](std::int64_t count) {
        return std::to_string(count >> 20) + " MB";
    };
    if (refuseOverBudget && bytes > budget.bytes()) {
        LibraryLog::write("image: a picture that needs " + megabytes(bytes) +
                          " to decode is over the limit of " + megabytes(budget.bytes()) +
                          " and was not decoded");
        return std::nullopt;
    }
    MemoryBudget::Share share = budget.take(bytes);
    // The libraries allocate a little more than is counted; the mapping is given back at once.
    const std::size_t probe = static_cast<std::size_t>(bytes + bytes / 4);
    void* room =
        probe ? ::mmap(nullptr, probe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
              : nullptr;
    if (room == MAP_FAILED) {
        LibraryLog::write("image: a picture that needs " + megabytes(bytes) +
                          " to decode was not decoded: the memory cannot be had now");
        return std::nullopt;
    }
    if (room)
        ::munmap(room, probe);
    return std::optional<MemoryBudget::Share>(std::move(share));
}

// A picture's rows as libvips' loader decodes them, in order, a window at a time.
class VipsRows : public LanczosFilter::Rows {
public:
    VipsRows(VipsImage* image, int bands)
        : m_region(vips_region_new(image)), m_width(vips_image_get_width(image)),
          m_height(vips_image_get_height(image)),
          m_rowBytes(static_cast<std::size_t>(m_width) * bands) {}
    ~VipsRows() override {
        if (m_region)
            g_object_unref(m_region);
    }
    VipsRows(const VipsRows&) = delete;
    VipsRows& operator=(const VipsRows&) = delete;

    bool load(int first, int last) override {
        if (!m_region)
            return false;
        if (last <= m_end)
            return true;
        // Keep the rows from `first` on, and read on in blocks of rows so that each row of the
        // file is decoded once, in order.
        const int end = std::min(m_height, std::max(last, m_end + rowsPerRead));
        const int kept = std::max(0, m_end - first);
        if (kept > 0)
            std::memmove(m_window.data(), row(m_end - kept), kept * m_rowBytes);
        m_top = m_end - kept;
        m_window.resize(static_cast<std::size_t>(end - m_top) * m_rowBytes);
        VipsRect rect{0, m_end, m_width, end - m_end};
        if (vips_region_prepare(m_region, &rect) != 0) {
            Vips::clearError();
            return false;
        }
        for (int y = m_end; y < end; ++y)
            std::memcpy(row(y), VIPS_REGION_ADDR(m_region, 0, y), m_rowBytes);
        m_end = end;
        return true;
    }
    const std::uint8_t* row(int y) const override {
        return m_window.data() + static_cast<std::size_t>(y - m_top) * m_rowBytes;
    }

private:
    std::uint8_t* row(int y) {
        return m_window.data() + static_cast<std::size_t>(y - m_top) * m_rowBytes;
    }
    static constexpr int rowsPerRead = 64;
    VipsRegion* m_region;
    int m_width;
    int m_height;
    std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_window; // rows [m_top, m_end)
    int m_top = 0;
    int m_end = 0;
};

// The picture turned upright from its stored orientation (the EXIF values 1 to 8): 5 to 8 swap
// the sides, and each value mirrors the stored columns, rows, both or neither.
RgbaImage upright(RgbaImage stored, int orientation) {
    if (orientation < 2 || orientation > 8)
        return stored;
    const bool swaps = orientation >= 5;
    const bool mirrorsColumns = orientation == 2 || orientation == 3 || orientation >= 7;
    const bool mirrorsRows =
        orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    RgbaImage out(swaps ? stored.height : stored.width, swaps ? stored.width : stored.height);
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* to = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            const int column = swaps ? y : x;
            const int row = swaps ? x : y;
            const int sx = mirrorsColumns ? stored.width - 1 - column : column;
            const int sy = mirrorsRows ? stored.height - 1 - row : row;
            std::memcpy(to + x * 4, stored.row(sy) + sx * 4, 4);
        }
    }
    return out;
}

// The shrink the JPEG decoder does while it decodes (1, 2, 4 or 8), as vips_thumbnail picks it:
// at most half the whole reduction, so that the Lanczos filter does at least a factor of 2.
int jpegShrink(int width, int height, int targetWidth, int targetHeight) {
    const double shrink = std::min(static_cast<double>(width) / targetWidth,
                                   static_cast<double>(height) / targetHeight);
    int factor = 1;
    while (factor < 8 && shrink >= 4.0 * factor)
        factor *= 2;
    return factor;
}

// An sRGB picture of three 8-bit bands without a colour profile (a camera's JPEG, a
// screenshot's PNG): a JPEG decoded shrunk by its decoder, the rows filtered as they are
// decoded, and the picture then turned upright. vips_thumbnail does the same steps with
// libvips' reducers, which take most of a decode's time; these give the same picture within a
// level or two. No value when the file is not such a picture or its rows cannot be read this
// way (the caller takes vips_thumbnail, which says the same about a damaged file).
std::optional<RgbaImage> filteredThumbnail(const char* path, VipsImage* header, bool jpeg,
                                           int targetWidth, int targetHeight) {
    if (vips_image_get_bands(header) != 3 || vips_image_get_format(header) != VIPS_FORMAT_UCHAR ||
        vips_image_get_interpretation(header) != VIPS_INTERPRETATION_sRGB)
        return std::nullopt;
    const int orientation = vips_image_get_orientation(header);
    const bool swaps = vips_image_get_orientation_swap(header);
    const int storedWidth = swaps ? targetHeight : targetWidth;
    const int storedHeight = swaps ? targetWidth : targetHeight;
    const int shrink = jpeg ? jpegShrink(vips_image_get_width(header),
                                         vips_image_get_height(header), storedWidth, storedHeight)
                            : 1;
    // The filter's cost grows with the square of the reduction it does; past 8, libvips' box
    // shrink ahead of its filter is the cheaper way.
    if (std::max(static_cast<double>(vips_image_get_width(header)) / storedWidth,
                 static_cast<double>(vips_image_get_height(header)) / storedHeight) > 8.0 * shrink)
        return std::nullopt;
    VipsImage* image = header;
    Vips::Image shrunk;
    if (shrink > 1) {
        shrunk = Vips::Image(vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL,
                                                      "shrink", shrink, nullptr));
        if (!shrunk || vips_image_get_bands(shrunk.get()) != 3 ||
            vips_image_get_format(shrunk.get()) != VIPS_FORMAT_UCHAR) {
            Vips::clearError();
            return std::nullopt;
        }
        image = shrunk.get();
    }
    VipsRows rows(image, 3);
    std::optional<RgbaImage> out =
        LanczosFilter::filtered(rows, vips_image_get_width(image), vips_image_get_height(image), 3,
                                storedWidth, storedHeight);
    if (!out)
        return std::nullopt;
    return upright(std::move(*out), orientation);
}

std::optional<RgbaImage> thumbnailWithVips(const char* path, const char* loader, int maxSide) {
    // The header only: libvips reads pixels lazily.
    Vips::Image header(vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        Vips::clearError();
        return std::nullopt;
    }
    int width = vips_image_get_width(header.get());
    int height = vips_image_get_height(header.get());
    if (!admits(width, height))
        return std::nullopt;
    const std::optional<MemoryBudget::Share> working =
        workingShare(fullSizeBytes(path, width, height), true);
    if (!working)
        return std::nullopt;
    if (vips_image_get_orientation_swap(header.get()))
        std::swap(width, height);
    auto [targetWidth, targetHeight] = fittedSize(width, height, maxSide);
    // Colour-managed files are converted to sRGB through their profile; the rest are read as sRGB.
    const bool hasProfile = vips_image_get_typeof(header.get(), VIPS_META_ICC_NAME) != 0;
    const bool jpeg = std::strcmp(loader, "VipsForeignLoadJpegFile") == 0;
    if (!hasProfile && (jpeg || std::strcmp(loader, "VipsForeignLoadPngFile") == 0))
        if (std::optional<RgbaImage> out =
                filteredThumbnail(path, header.get(), jpeg, targetWidth, targetHeight))
            return out;
    Vips::Image thumb;
    int failed = hasProfile
                     ? vips_thumbnail(path, thumb.out(), targetWidth, "height", targetHeight,
                                      "size", VIPS_SIZE_FORCE, "export_profile", "srgb", nullptr)
                     : vips_thumbnail(path, thumb.out(), targetWidth, "height", targetHeight,
                                      "size", VIPS_SIZE_FORCE, nullptr);
    if (failed) {
        Vips::clearError();
        return std::nullopt;
    }
    std::optional<RgbaImage> out = Vips::toRgba(thumb.get());
    if (out && (out->width != targetWidth || out->height != targetHeight))
        return ImageResampler::resized(*out, targetWidth, targetHeight);
    return out;
}

struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The picture decoded to three 8-bit RGB planes and shrunk from them; no value when libheif
// does not give it so.
std::optional<RgbaImage> heifFromPlanes(heif_image_handle* handle,
                                        const heif_decoding_options* options, int maxSide) {
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle, &rawImage, heif_colorspace_RGB, heif_chroma_444, options).code !=
        heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageRelease> image(rawImage);
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B};
    const int width = heif_image_get_width(image.get(), heif_channel_R);
    const int height = heif_image_get_height(image.get(), heif_channel_R);
    ImageResampler::Planes planes;
    for (std::size_t c = 0; c < 3; ++c) {
        int stride = 0;
        planes.pixels[c] = heif_image_get_plane_readonly(image.get(), channels[c], &stride);
        planes.strides[c] = static_cast<std::size_t>(std::max(stride, 0));
        if (heif_image_get_width(image.get(), channels[c]) != width ||
            heif_image_get_height(image.get(), channels[c]) != height ||
            heif_image_get_bits_per_pixel_range(image.get(), channels[c]) != 8)
            return std::nullopt;
    }
    if (width < 1 || height < 1)
        return std::nullopt;
    const auto [fittedWidth, fittedHeight] = fittedSize(width, height, maxSide);
    return ImageResampler::resized(planes, width, height, fittedWidth, fittedHeight);
}

std::optional<RgbaImage> thumbnailWithHeif(const char* path, int maxSide) {
    static std::once_flag once;
    std::call_once(once, [] {
        heif_init(nullptr); // never deinitialised, like libvips
        HevcDecoder::install();
    });
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (context)
        heif_context_set_maximum_image_size_limit(context.get(), 12288); // per side
    if (!context || heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HeifHandleRelease> handle(rawHandle);
    if (!admits(heif_image_handle_get_width(handle.get()),
                heif_image_handle_get_height(handle.get())))
        return std::nullopt;
    std::unique_ptr<heif_decoding_options, HeifOptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        return std::nullopt;
    options->ignore_transformations = 0; // rotation and mirroring applied
    // At its height a decode holds the decoder's own picture and libheif's planes made from it:
    // about five bytes a pixel, measured.
    const std::optional<MemoryBudget::Share> working =
        workingShare(std::int64_t{heif_image_handle_get_width(handle.get())} *
                         heif_image_handle_get_height(handle.get()) * 5,
                     false);
    if (!working)
        return std::nullopt;
    // An opaque 8-bit picture comes as three RGB planes, shrunk from them in 8 bits: asked for
    // interleaved rows, libheif makes the planes first and then an interleaved copy of them,
    // which made a decode's peak half as large again. The rest (alpha, deeper samples, what
    // libheif cannot give as planes) comes as interleaved RGB or RGBA in 8 bits.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    if (!alpha && heif_image_handle_get_luma_bits_per_pixel(handle.get()) == 8 &&
        heif_image_handle_get_chroma_bits_per_pixel(handle.get()) == 8)
        if (std::optional<RgbaImage> out = heifFromPlanes(handle.get(), options.get(), maxSide))
            return out;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options.get())
            .code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageRelease> image(rawImage);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bands = alpha ? 4 : 3;
    if (!plane || width < 1 || height < 1 || stride < width * bands)
        return std::nullopt;
    const auto [fittedWidth, fittedHeight] = fittedSize(width, height, maxSide);
    return ImageResampler::resized(plane, width, height, static_cast<std::size_t>(stride), bands,
                                   fittedWidth, fittedHeight);
}

struct RawClose {
    void operator()(libraw_data_t* raw) const { libraw_close(raw); }
};
struct RawImageClear {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// libraw reports a damaged file and a failed allocation on standard error unless told otherwise.
void rawDataError(void*, const char* file, const int offset) {
    LibraryLog::write(
        std::string("libraw: ") + (file ? file : "") + ": " +
        (offset < 0 ? "Unexpected end of file" : "data corrupted at " + std::to_string(offset)));
}
void rawMemoryError(void*, const char* file, const char* where) {
    LibraryLog::write(std::string("libraw: ") + (file ? file : "") + ": Out of memory in " +
                      (where ? where : ""));
}

std::optional<RgbaImage> thumbnailWithRaw(const char* path, int maxSide) {
    std::unique_ptr<libraw_data_t, RawClose> raw(libraw_init(0));
    if (!raw)
        return std::nullopt;
    libraw_set_dataerror_handler(raw.get(), &rawDataError, nullptr);
    libraw_set_memerror_handler(raw.get(), &rawMemoryError, nullptr);
    if (libraw_open_file(raw.get(), path) != LIBRAW_SUCCESS)
        return std::nullopt;
    int width = raw->sizes.width;
    int height = raw->sizes.height;
    if (!admits(raw->sizes.raw_width, raw->sizes.raw_height) || !admits(width, height))
        return std::nullopt;
    if (raw->sizes.flip & 4)
        std::swap(width, height);
    auto target = fittedSize(width, height, maxSide);
    // Half size skips demosaicing; use it whenever the developed picture is still large enough.
    raw->params.half_size = (width / 2 >= target.first && height / 2 >= target.second) ? 1 : 0;
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    // The raw mosaic (two bytes a photosite), libraw's 16-bit working image (eight bytes a pixel
    // developed) and the 8-bit copies made from it.
    const std::int64_t developedPixels =
        std::int64_t{width} * height / (raw->params.half_size ? 4 : 1);
    const std::optional<MemoryBudget::Share> working = workingShare(
        std::int64_t{raw->sizes.raw_width} * raw->sizes.raw_height * 2 + developedPixels * 15,
        false);
    if (!working)
        return std::nullopt;
    if (libraw_unpack(raw.get()) != LIBRAW_SUCCESS ||
        libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, RawImageClear> developed(
        libraw_dcraw_make_mem_image(raw.get(), &error));
    if (!developed || error != LIBRAW_SUCCESS || developed->type != LIBRAW_IMAGE_BITMAP ||
        developed->bits != 8 || (developed->colors != 3 && developed->colors != 1))
        return std::nullopt;
    const int w = developed->width;
    const int h = developed->height;
    const int colors = developed->colors;
    if (w < 1 || h < 1 ||
        developed->data_size < static_cast<unsigned>(w) * static_cast<unsigned>(h) * colors)
        return std::nullopt;
    RgbaImage full(w, h);
    const uint8_t* source = developed->data;
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) {
        uint8_t* pixel = full.pixels.data() + i * 4;
        const uint8_t* in = source + i * colors;
        pixel[0] = in[0];
        pixel[1] = colors == 3 ? in[1] : in[0];
        pixel[2] = colors == 3 ? in[2] : in[0];
        pixel[3] = 255;
    }
    developed.reset();
    raw.reset();
    if (full.width == target.first && full.height == target.second)
        return full;
    return ImageResampler::resized(full, target.first, target.second);
}

} // namespace

bool admits(std::int64_t width, std::int64_t height) {
    if (width > 0 && height > 0 && width <= maxPixels / height)
        return true;
    if (width > 0 && height > 0)
        LibraryLog::write("image: a picture of " + std::to_string(width) + " × " +
                          std::to_string(height) + " pixels is over the limit of " +
                          std::to_string(maxPixels) + " and was not decoded");
    return false;
}

std::int64_t fullSizeBytes(const std::filesystem::path& file, std::int64_t width,
                           std::int64_t height) {
    if (width < 1 || height < 1)
        return 0;
    FileBytes in(file);
    unsigned char magic[12];
    if (!in.read(0, magic, sizeof magic))
        return 0;
    if (magic[0] == 0xff && magic[1] == 0xd8)
        return jpegCoefficientBytes(in, width, height);
    if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngInterlacedBytes(in, width, height);
    if (std::memcmp(magic, "GIF8", 4) == 0)
        return width * height * 4;
    if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0)
        return webpBytes(in, width, height);
    return 0;
}

std::pair<int, int> fittedSize(int width, int height, int maxSide) {
    const double factor = static_cast<double>(maxSide) / std::max(width, height);
    if (factor >= 1.0)
        return {width, height};
    return {std::max(1, static_cast<int>(width * factor)),
            std::max(1, static_cast<int>(height * factor))};
}

std::optional<RgbaImage> thumbnail(const std::filesystem::path& file, int maxSide) {
    return thumbnail(file, file, maxSide);
}

std::optional<RgbaImage> thumbnail(const std::filesystem::path& file,
                                   const std::filesystem::path& contents, int maxSide) {
    if (maxSide < 1 || !Vips::start())
        return std::nullopt;
    const std::string path = contents.string();
    if (isCameraRaw(file))
        return thumbnailWithRaw(path.c_str(), maxSide);
    const char* loader = vips_foreign_find_load(path.c_str());
    if (!loader) {
        Vips::clearError();
        return std::nullopt;
    }
    if (!Vips::isPhotoLoader(loader)) {
        LibraryLog::write(std::string("image: a file read by ") + loader +
                          " is not a photo format and was not decoded");
        return std::nullopt;
    }
    // libvips would take a HEIF file's embedded thumbnail when it is large enough.
    if (std::strncmp(loader, "VipsForeignLoadHeif", 19) == 0)
        return thumbnailWithHeif(path.c_str(), maxSide);
    return thumbnailWithVips(path.c_str(), loader, maxSide);
}

} // namespace quorrel::ImageDecoder
