/*
 * Reads a handful of metadata texts and the pixel size of a still image, and returns an empty
 * result when a library throws. The entry point sets up exiv2 once, then picks libheif for HEIF
 * and AVIF extensions and exiv2 for the rest. Both routes end by gathering EXIF and XMP containers
 * and passing them to the same routine, which prefers EXIF and falls back to XMP. PNG files get a
 * second pass over their raw chunks, which supplies the size and whatever EXIF or maker text exiv2
 * did not deliver. The only state shared between calls is the XMP lock and the once-flag.
 */
#include "platform/media/ImageMetadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include <libheif/heif.h>
#include <zlib.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace quorrel {
namespace {

std::mutex xmpNamespaceLock;

// Callback that exiv2 calls with true before and false after it uses the XMP toolkit, whose state
// is global. The mutex is not recursive and each lock has to be paired with an unlock on the same
// thread.
void lockXmp(void*, bool lock) {
    if (lock)
        xmpNamespaceLock.lock();
    else
        xmpNamespaceLock.unlock();
}

// Has to run before any XMP is parsed, so that the lock callback is in place when several threads
// read at once. The call_once makes late callers wait until the first has finished.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
    });
}

std::optional<std::string> asciiText(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    // A tag stored with another type counts as missing, which lets the caller fall back to XMP. A
    // tag with empty text counts as present and yields an empty string.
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
    // The cast gives null when the tag was stored as some other value type; that reads as no
    // comment, so the XMP one is tried.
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
        // Guards the begin() below: an alternative without entries has no first text to fall back
        // on.
        if (alt->value_.empty())
            return std::nullopt;
        auto def = alt->value_.find("x-default");
        return def != alt->value_.end() ? def->second : alt->value_.begin()->second;
    }
    return it->toString();
}

void fill(ImageMetadata& meta, const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp) {
    meta.dateTimeOriginal = asciiText(exif, "Exif.Photo.DateTimeOriginal");
    // The flag is set only if XMP really supplied the date, so it stays false both for an EXIF
    // date and for no date at all.
    if (!meta.dateTimeOriginal) {
        meta.dateTimeOriginal = xmpText(xmp, "Xmp.exif.DateTimeOriginal");
        meta.dateIsXmp = meta.dateTimeOriginal.has_value();
    }
    // Unlike the other texts, this one has no XMP fallback.
    meta.dateTime = asciiText(exif, "Exif.Image.DateTime");
    meta.make = asciiText(exif, "Exif.Image.Make");
    if (!meta.make)
        meta.make = xmpText(xmp, "Xmp.tiff.Make");
    meta.userComment = commentText(exif);
    if (!meta.userComment)
        meta.userComment = xmpText(xmp, "Xmp.exif.UserComment");
}

// Leaves the size absent unless both sides are positive, so a 0 from a reader that found no size
// never reaches the caller.
void setSize(ImageMetadata& meta, std::int64_t width, std::int64_t height) {
    if (width > 0 && height > 0)
        meta.pixelSize = std::make_pair(width, height);
}

// The camera a PNG's own chunks name, where exiv2 does not look: the EXIF block of an eXIf
// chunk, and the text chunks (tEXt, zTXt, iTXt) whose key is a maker's ("Make", or "exif:Make"
// and "tiff:Make" as converters write a JPEG's tags).
struct PngCamera {
    Exiv2::ExifData exif;
    std::optional<std::string> make;
    std::int64_t width = 0, height = 0; // from the header chunk
};

constexpr std::uint32_t maxTextChunk = 1u << 20; // bytes read of one text chunk
constexpr std::uint32_t maxExifChunk = 16u << 20;
constexpr std::size_t maxInflatedText = 64u << 10; // a maker's name is short; no zip bombs

std::uint32_t bigEndian32(const unsigned char* bytes) {
    // Each byte is widened to 32 unsigned bits before the shift; as a promoted int, a first byte
    // of 0x80 or more would be shifted into the sign bit. Bytes 00 00 01 2C give 300.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool isMakerKey(std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "make" || lower == "exif:make" || lower == "tiff:make";
}

// A zlib stream inflated to at most maxInflatedText bytes; no value when it is damaged.
std::optional<std::string> inflated(std::string_view compressed) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out(maxInflatedText, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH, zlib reports Z_BUF_ERROR when the output is full or the input stops early.
    // Both are accepted below, and total_out tells how many bytes of the buffer are real text.
    const int status = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    // A text longer than the cap keeps its start.
    if (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK)
        return std::nullopt;
    return out;
}

// Latin-1 codes equal Unicode code points, so each byte from 0x80 up becomes two UTF-8 bytes: 0xE9
// turns into 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// The text of a tEXt, zTXt or iTXt chunk whose key is a maker's.
std::optional<std::string> makerText(std::string_view type, std::string_view data) {
    const std::size_t keyEnd = data.find('\0');
    if (keyEnd == std::string_view::npos || !isMakerKey(data.substr(0, keyEnd)))
        return std::nullopt;
    std::string_view rest = data.substr(keyEnd + 1);
    if (type == "tEXt")
        return latin1ToUtf8(rest);
    if (type == "zTXt") {
        // The byte after the key is the compression method; 0, deflate, is the only one PNG
        // defines.
        if (rest.empty() || rest[0] != 0)
            return std::nullopt;
        const std::optional<std::string> text = inflated(rest.substr(1));
        return text ? std::optional(latin1ToUtf8(*text)) : std::nullopt;
    }
    // iTXt: compression flag and method, then language and translated key, each ended by NUL.
    if (rest.size() < 2)
        return std::nullopt;
    const bool compressed = rest[0] != 0;
    if (compressed && rest[1] != 0)
        return std::nullopt;
    rest.remove_prefix(2);
    // Drops the language and the translated key with their NULs. From "en\0\0text" the first pass
    // removes three bytes and the second one, leaving "text". What remains is already UTF-8, so it
    // is not converted as the other two chunk types are.
    for (int field = 0; field < 2; ++field) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(end + 1);
    }
    return compressed ? inflated(rest) : std::optional<std::string>(rest);
}

PngCamera readPngChunks(const std::string& path) {
    PngCamera camera;
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), 8) ||
        std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return camera;
    // Four bytes of length, four of type, then width and height of four each.
    std::array<unsigned char, 16> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), 16) ||
        std::memcmp(header.data() + 4, "IHDR", 4) != 0)
        return camera;
    camera.width = bigEndian32(header.data() + 8);
    camera.height = bigEndian32(header.data() + 12);
    // The header chunk holds 13 bytes of data, of which 8 are read: 5 remain, plus 4 of CRC.
    in.seekg(9, std::ios::cur); // the rest of the header and its CRC
    bool exifRead = false;
    std::string data;
    while (in.read(reinterpret_cast<char*>(head.data()), 8)) {
        const std::uint32_t length = bigEndian32(head.data());
        // A view into the head buffer, valid only until the next chunk header is read over it.
        const std::string_view type(reinterpret_cast<const char*>(head.data()) + 4, 4);
        if (length > 0x7fffffffu || type == "IEND")
            break;
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        const bool exif = type == "eXIf" && !exifRead;
        // The first maker text found wins, and later text chunks are then skipped unread. A text
        // chunk with another key leaves make empty, so the search goes on.
        if ((text && !camera.make && length <= maxTextChunk) || (exif && length <= maxExifChunk)) {
            data.resize(length);
            if (!in.read(data.data(), length))
                break;
            if (text) {
                camera.make = makerText(type, data);
            } else {
                exifRead = true;
                // Some writers keep the "Exif\0\0" of a JPEG's APP1 segment.
                std::string_view tiff = data;
                if (tiff.starts_with(std::string_view("Exif\0\0", 6)))
                    tiff.remove_prefix(6);
                Exiv2::ExifParser::decode(camera.exif,
                                          reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                          static_cast<uint32_t>(tiff.size()));
            }
            in.seekg(4, std::ios::cur); // the CRC
        } else {
            // The length field counts the data alone, so the CRC's 4 bytes are added to reach the
            // next chunk.
            in.seekg(std::streamoff{length} + 4, std::ios::cur);
        }
    }
    return camera;
}

ImageMetadata readWithExiv2(const std::string& path) {
    ImageMetadata meta;
    // The false turns off memory mapping of the file.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
    // exiv2 also opens video containers by their content, and its QuickTime reader can run
    // without end on a damaged file: a still image's metadata never comes from one.
    if (!image.get() || image->mimeType().starts_with("video/"))
        return meta;
    if (image->mimeType() != "image/png") {
        image->readMetadata();
        fill(meta, image->exifData(), image->xmpData());
        setSize(meta, image->pixelWidth(), image->pixelHeight());
        return meta;
    }
    // exiv2 gives up on a PNG at its first damaged chunk; the PNG's own chunks are read still.
    bool read = true;
    try {
        image->readMetadata();
    } catch (const Exiv2::AnyError&) {
        read = false;
    }
    const PngCamera camera = readPngChunks(path);
    const Exiv2::XmpData noXmp;
    // After a failed read, exiv2's partial results are ignored in favour of the chunk pass. The
    // chunk EXIF also steps in when exiv2 succeeded but found none.
    fill(meta, read && !image->exifData().empty() ? image->exifData() : camera.exif,
         read ? image->xmpData() : noXmp);
    // The text chunks come last, after EXIF and XMP.
    if (!meta.make)
        meta.make = camera.make;
    // Taken from the header chunk, so the size is known even when exiv2 gave up on the file.
    setSize(meta, camera.width, camera.height);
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
    // Takes ownership only once the call has succeeded. Declared after the context, the handle is
    // released before it.
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(raw);
    setSize(meta, heif_image_handle_get_width(handle.get()),
            heif_image_handle_get_height(handle.get()));

    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    int count = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count > 0 ? count : 0));
    // Shrinks the list to the number of IDs actually written, so the loop never asks for an ID
    // that was not filled in.
    if (count > 0)
        ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(
            handle.get(), nullptr, ids.data(), count)));
    for (heif_item_id id : ids) {
        std::string type = heif_image_handle_get_metadata_type(handle.get(), id);
        const char* content = heif_image_handle_get_metadata_content_type(handle.get(), id);
        std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        // Skips empty blocks and those above 64 MiB before allocating for them; one bad block does
        // not stop the others.
        if (size == 0 || size > (64u << 20))
            continue;
        std::vector<std::uint8_t> data(size);
        if (heif_image_handle_get_metadata(handle.get(), id, data.data()).code != heif_error_Ok)
            continue;
        if (type == "Exif" && size > 4) {
            // Four bytes (big-endian) give the offset of the TIFF header after them.
            std::size_t offset = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) |
                                 (std::size_t(data[2]) << 8) | std::size_t(data[3]);
            // Keeps the header inside the block, and the subtraction cannot wrap because size is
            // above 4. With size 100 and offset 6, decoding starts at byte 10 and covers 90 bytes;
            // offset 96 is refused.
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
    // An exception on either route discards everything gathered so far, the pixel size included.
    try {
        // The comparison is exact, so an upper-case extension would go to exiv2, which identifies
        // the format from the content.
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
