#include "platform/media/ImageMetadata.h"

#include <memory>
#include <mutex>
#include <vector>

#include <libheif/heif.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace quorrel {
namespace {

std::mutex xmpNamespaceLock;

void lockXmp(void*, bool lock) {
    if (lock)
        xmpNamespaceLock.lock();
    else
        xmpNamespaceLock.unlock();
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
    });
}

std::optional<std::string> asciiText(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->typeId() != Exiv2::asciiString)
        return std::nullopt;
    std::string text = it->toString();
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::optional<std::string> commentText(const Exiv2::ExifData& exif) {
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (it == exif.end())
        return std::nullopt;
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&it->value())) {
        std::string text = comment->comment();
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> xmpText(const Exiv2::XmpData& xmp, const char* key) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return std::nullopt;
    // A language alternative ("x-default") reads as its default text.
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
        if (alt->value_.empty())
            return std::nullopt;
        auto def = alt->value_.find("x-default");
        return def != alt->value_.end() ? def->second : alt->value_.begin()->second;
    }
    return it->toString();
}

void fill(ImageMetadata& meta, const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp) {
    meta.dateTimeOriginal = asciiText(exif, "Exif.Photo.DateTimeOriginal");
    if (!meta.dateTimeOriginal) {
        meta.dateTimeOriginal = xmpText(xmp, "Xmp.exif.DateTimeOriginal");
        meta.dateIsXmp = meta.dateTimeOriginal.has_value();
    }
    meta.dateTime = asciiText(exif, "Exif.Image.DateTime");
    meta.make = asciiText(exif, "Exif.Image.Make");
    if (!meta.make)
        meta.make = xmpText(xmp, "Xmp.tiff.Make");
    meta.userComment = commentText(exif);
    if (!meta.userComment)
        meta.userComment = xmpText(xmp, "Xmp.exif.UserComment");
}

void setSize(ImageMetadata& meta, std::int64_t width, std::int64_t height) {
    if (width > 0 && height > 0)
        meta.pixelSize = std::make_pair(width, height);
}

ImageMetadata readWithExiv2(const std::string& path) {
    ImageMetadata meta;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
    // exiv2 also opens video containers by their content, and its QuickTime reader can run
    // without end on a damaged file: a still image's metadata never comes from one.
    if (!image.get() || image->mimeType().starts_with("video/"))
        return meta;
    image->readMetadata();
    fill(meta, image->exifData(), image->xmpData());
    setSize(meta, image->pixelWidth(), image->pixelHeight());
    return meta;
}

struct HeifContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

ImageMetadata readWithLibheif(const std::string& path) {
    ImageMetadata meta;
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context)
        return meta;
    if (heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok)
        return meta;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok)
        return meta;
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(raw);
    setSize(meta, heif_image_handle_get_width(handle.get()),
            heif_image_handle_get_height(handle.get()));

    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    int count = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0)
        ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(
            handle.get(), nullptr, ids.data(), count)));
    for (heif_item_id id : ids) {
        std::string type = heif_image_handle_get_metadata_type(handle.get(), id);
        const char* content = heif_image_handle_get_metadata_content_type(handle.get(), id);
        std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        if (size == 0 || size > (64u << 20))
            continue;
        std::vector<std::uint8_t> data(size);
        if (heif_image_handle_get_metadata(handle.get(), id, data.data()).code != heif_error_Ok)
            continue;
        if (type == "Exif" && size > 4) {
            // Four bytes (big-endian) give the offset of the TIFF header after them.
            std::size_t offset = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) |
                                 (std::size_t(data[2]) << 8) | std::size_t(data[3]);
            if (offset < size - 4)
                Exiv2::ExifParser::decode(exif, data.data() + 4 + offset,
                                          static_cast<uint32_t>(size - 4 - offset));
        } else if (type == "mime" && content &&
                   std::string_view(content) == "application/rdf+xml") {
            Exiv2::XmpParser::decode(xmp, std::string(data.begin(), data.end()));
        }
    }
    fill(meta, exif, xmp);
    return meta;
}

} // namespace

ImageMetadata ImageMetadata::read(const std::string& path, std::string_view extension) {
    initialiseOnce();
    try {
        if (extension == "heic" || extension == "heif" || extension == "avif")
            return readWithLibheif(path);
        return readWithExiv2(path);
    } catch (...) {
        // exiv2 throws on unknown and damaged files: nothing can be read.
        return ImageMetadata{};
    }
}

} // namespace quorrel

#pragma GCC diagnostic pop
