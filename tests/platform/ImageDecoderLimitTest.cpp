#include "platform/LibraryLog.h"
#include "platform/media/ImageData.h"
#include "platform/media/ImageDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace quorrel {
namespace {

using Bytes = std::string;

// Lines the platform wrappers sent to the library log while a test ran.
struct CapturedLog {
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    static void sink(std::string_view message) {
        std::lock_guard guard(lock());
        lines().emplace_back(message);
    }
    CapturedLog() {
        lines().clear();
        LibraryLog::setSink(&sink);
    }
    ~CapturedLog() { LibraryLog::setSink(nullptr); }
    // The lines that say a picture was refused (libraries may have said more).
    std::size_t refusals() const {
        std::lock_guard guard(lock());
        std::size_t count = 0;
        for (const std::string& line : lines())
            count += line.find("over the limit") != std::string::npos;
        return count;
    }
};

void put16le(Bytes& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
void put32le(Bytes& out, std::uint32_t value) {
    put16le(out, value & 0xffff);
    put16le(out, value >> 16);
}
void put32be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// 29 bytes: a GIF whose screen and only frame declare side × side pixels.
Bytes gifHeader(unsigned side) {
    Bytes out = "GIF89a";
    put16le(out, side);
    put16le(out, side);
    out += Bytes("\0\0\0", 3);
    out += ',';
    put32le(out, 0);
    put16le(out, side);
    put16le(out, side);
    out += Bytes("\0\x02\x02\x44\x01\0;", 7);
    return out;
}

Bytes pngChunk(const Bytes& type, const Bytes& data) {
    Bytes out;
    put32be(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    put32be(out, crc32(type + data));
    return out;
}

// A PNG with an RGBA header of side × side pixels and a stored (uncompressed) data stream.
Bytes pngHeader(std::uint32_t side) {
    Bytes header;
    put32be(header, side);
    put32be(header, side);
    header += Bytes("\x08\x06\0\0\0", 5);
    const Bytes zlibStored("\x78\x01\x01\x01\0\xfe\xff\0\0\x01\0\x01", 12);
    return Bytes("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStored) +
           pngChunk("IEND", "");
}

// A little-endian TIFF of side × side grey pixels in one strip.
Bytes tiffHeader(std::uint32_t side) {
    struct Entry {
        unsigned tag, type;
        std::uint32_t value;
    };
    const Entry entries[] = {{256, 4, side}, {257, 4, side}, {258, 3, 8},
                             {259, 3, 1},    {262, 3, 1},    {273, 4, 8},
                             {277, 3, 1},    {278, 4, side}, {279, 4, side * side}};
    Bytes out("II*\0", 4);
    put32le(out, 8);
    put16le(out, std::size(entries));
    for (const Entry& e : entries) {
        put16le(out, e.tag);
        put16le(out, e.type);
        put32le(out, 1);
        put32le(out, e.value);
    }
    put32le(out, 0);
    return out;
}

// A lossless WebP declaring side × side pixels (at most 16383 on a side).
Bytes webpHeader(std::uint32_t side) {
    Bytes data("\x2f", 1);
    put32le(data, (side - 1) | ((side - 1) << 14));
    data += Bytes(5, '\0');
    Bytes body = "WEBPVP8L";
    put32le(body, static_cast<std::uint32_t>(data.size()));
    body += data;
    Bytes out = "RIFF";
    put32le(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// Pictures that declare far more pixels than they hold: each is refused from its header, with
// one line in the library log, before libvips would allocate the whole frame.
TEST(ImageDecoderLimit, RefusesPicturesThatDeclareTooManyPixels) {
    fixtures::TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bomb.gif", gifHeader(30000)},
        {"bomb.png", pngHeader(30000)},
        {"bomb.tif", tiffHeader(30000)},
        {"bomb.webp", webpHeader(16383)},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.bytes);
        CapturedLog log;
        EXPECT_FALSE(ImageDecoder::thumbnail(dir / c.name, 768)) << c.name;
        EXPECT_EQ(log.refusals(), 1u) << c.name;
    }
    EXPECT_EQ(gifHeader(30000).size(), 29u);

    // The same bytes held in memory.
    CapturedLog log;
    const Bytes png = pngHeader(30000);
    EXPECT_FALSE(
        ImageData::decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}));
    EXPECT_EQ(log.refusals(), 1u);
}

TEST(ImageDecoderLimit, AdmitsUpToTheLimitAndNothingEmpty) {
    constexpr std::int64_t side = 12288;
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t width, height;
        bool admitted;
        std::size_t lines;
    } cases[] = {
        {side, side, true, 0},  {side + 1, side, false, 1}, {ImageDecoder::maxPixels, 1, true, 0},
        {huge, huge, false, 1}, {huge, 2, false, 1},        {0, 5, false, 0},
        {5, -1, false, 0},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        EXPECT_EQ(ImageDecoder::admits(c.width, c.height), c.admitted)
            << c.width << "x" << c.height;
        EXPECT_EQ(log.refusals(), c.lines) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace quorrel
