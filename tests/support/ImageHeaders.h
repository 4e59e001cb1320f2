#pragma once

// Picture files made of little more than a header, written byte by byte: they declare whatever
// size a test needs without holding its pixels.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace quorrel::fixtures {

using Bytes = std::string;

inline void put16le(Bytes& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
inline void put32le(Bytes& out, std::uint32_t value) {
    put16le(out, value & 0xffff);
    put16le(out, value >> 16);
}
inline void put32be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// The CRC-32 of PNG chunks and zip entries.
inline std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// 29 bytes: a GIF whose screen and only frame declare side × side pixels.
inline Bytes gifHeader(unsigned side) {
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

// A JPEG of width × height pixels in as many components as `sampling` names (each its
// horizontal and vertical factors as 0xHV), with one table set and a first scan of
// `scanComponents` components (0: all of them) that stops after a few bytes. `frame` is the
// frame marker: 0xc0 sequential, 0xc2 progressive.
inline Bytes jpegHeader(unsigned width, unsigned height, unsigned frame,
                        std::initializer_list<unsigned> sampling = {0x11, 0x11, 0x11},
                        unsigned scanComponents = 0) {
    auto segment = [](unsigned marker, const Bytes& body) {
        Bytes out("\xff", 1);
        out += static_cast<char>(marker);
        out += static_cast<char>((body.size() + 2) >> 8);
        out += static_cast<char>((body.size() + 2) & 0xff);
        return out + body;
    };
    Bytes quantisation(1, '\0');
    quantisation += Bytes(64, '\x01');
    Bytes frameBody("\x08", 1);
    frameBody += static_cast<char>(height >> 8);
    frameBody += static_cast<char>(height & 0xff);
    frameBody += static_cast<char>(width >> 8);
    frameBody += static_cast<char>(width & 0xff);
    frameBody += static_cast<char>(sampling.size());
    char id = 1;
    for (unsigned factors : sampling) {
        frameBody += id++;
        frameBody += static_cast<char>(factors);
        frameBody += '\0';
    }
    // DC table 0 and AC table 0: one code of one bit, for a difference of 0 and for the end of
    // the block.
    Bytes huffman;
    for (char tableClass : {'\x00', '\x10'}) {
        huffman += tableClass;
        huffman += '\x01';
        huffman += Bytes(15, '\0');
        huffman += '\0';
    }
    const unsigned scanned =
        scanComponents ? scanComponents : static_cast<unsigned>(sampling.size());
    Bytes scan(1, static_cast<char>(scanned));
    for (unsigned c = 1; c <= scanned; ++c) {
        scan += static_cast<char>(c);
        scan += '\0';
    }
    // A progressive first scan holds the DC coefficients only.
    scan += frame == 0xc2 ? Bytes("\0\0\0", 3) : Bytes("\0\x3f\0", 3);
    return Bytes("\xff\xd8", 2) + segment(0xdb, quantisation) + segment(frame, frameBody) +
           segment(0xc4, huffman) + segment(0xda, scan) + Bytes(16, '\0') + Bytes("\xff\xd9", 2);
}

inline Bytes pngChunk(const Bytes& type, const Bytes& data) {
    Bytes out;
    put32be(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    put32be(out, crc32(type + data));
    return out;
}

// A zlib stream holding `data` in stored (uncompressed) blocks.
inline Bytes zlibStored(const Bytes& data) {
    Bytes out("\x78\x01", 2);
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - at, 0xffff);
        out += static_cast<char>(at + length == data.size() ? 1 : 0);
        put16le(out, static_cast<unsigned>(length));
        put16le(out, static_cast<unsigned>(~length & 0xffff));
        out += data.substr(at, length);
        at += length;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32be(out, (b << 16) | a);
    return out;
}

// The header of a PNG of width × height pixels: `depth` bits a sample, colour type 6 (RGBA) by
// default, Adam7-interlaced when `interlaced`; then `chunks` (pngChunk each), and an image
// stream holding one empty row, which is far fewer than the header declares.
inline Bytes pngFile(std::uint32_t width, std::uint32_t height, int depth = 8, int colourType = 6,
                     bool interlaced = false, const Bytes& chunks = {}) {
    Bytes header;
    put32be(header, width);
    put32be(header, height);
    header += static_cast<char>(depth);
    header += static_cast<char>(colourType);
    header += Bytes("\0\0", 2);
    header += static_cast<char>(interlaced ? 1 : 0);
    return Bytes("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks +
           pngChunk("IDAT", zlibStored(Bytes(1, '\0'))) + pngChunk("IEND", "");
}

// A PNG with an RGBA header of side × side pixels and a stored (uncompressed) data stream.
inline Bytes pngHeader(std::uint32_t side) {
    return pngFile(side, side);
}

// One entry of a TIFF directory whose value fits in its four bytes (little-endian, packed).
struct TiffEntry {
    unsigned tag, type;
    std::uint32_t count, value;
};

// A little-endian TIFF of one directory; then `tail`, where StripOffsets (273), when present,
// points.
inline Bytes tiffFile(std::initializer_list<TiffEntry> entries, const Bytes& tail = {}) {
    Bytes out("II*\0", 4);
    put32le(out, 8);
    put16le(out, static_cast<unsigned>(entries.size()));
    const auto tailOffset = static_cast<std::uint32_t>(8 + 2 + entries.size() * 12 + 4);
    for (const TiffEntry& e : entries) {
        put16le(out, e.tag);
        put16le(out, e.type);
        put32le(out, e.count);
        put32le(out, e.tag == 273 ? tailOffset : e.value);
    }
    put32le(out, 0);
    return out + tail;
}

// A DNG of side × side 16-bit photosites (side at least 22) that ends 200 bytes into its data:
// libraw opens it and finds the end of the file while unpacking.
inline Bytes truncatedDng(std::uint32_t side) {
    return tiffFile({{254, 4, 1, 0},
                     {256, 4, 1, side},
                     {257, 4, 1, side},
                     {258, 3, 1, 16},
                     {259, 3, 1, 1},
                     {262, 3, 1, 32803}, // colour filter array
                     {273, 4, 1, 0},
                     {277, 3, 1, 1},
                     {278, 4, 1, side},
                     {279, 4, 1, side * side * 2},
                     {33421, 3, 2, 2 | (2u << 16)}, // a 2 × 2 pattern,
                     {33422, 1, 4, 0x02010100},     // red, green, green, blue
                     {50706, 1, 4, 0x00000401}},    // DNG 1.4
                    Bytes(200, '\x10'));
}

// A little-endian TIFF of side × side grey pixels in one strip of `byteCount` bytes, none of
// which follow (a count past the end is one libtiff warns about).
inline Bytes tiffHeader(std::uint32_t side, std::uint32_t byteCount) {
    struct Entry {
        unsigned tag, type;
        std::uint32_t value;
    };
    const Entry entries[] = {{256, 4, side}, {257, 4, side}, {258, 3, 8},
                             {259, 3, 1},    {262, 3, 1},    {273, 4, 8},
                             {277, 3, 1},    {278, 4, side}, {279, 4, byteCount}};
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

// A RIFF chunk: its four-letter type, its size and `data`, padded to an even size.
inline Bytes riffChunk(const Bytes& type, const Bytes& data) {
    Bytes out = type;
    put32le(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

// A RIFF file of the four-letter `form` ("WEBP", "WAVE") holding `chunks` (riffChunk each).
inline Bytes riffFile(const Bytes& form, const Bytes& chunks) {
    Bytes out = "RIFF";
    put32le(out, static_cast<std::uint32_t>(form.size() + chunks.size()));
    return out + form + chunks;
}

// A WebP file holding `chunks` (riffChunk each).
inline Bytes webpFile(const Bytes& chunks) {
    return riffFile("WEBP", chunks);
}

// A lossless WebP declaring side × side pixels (at most 16383 on a side).
inline Bytes webpHeader(std::uint32_t side) {
    Bytes data("\x2f", 1);
    put32le(data, (side - 1) | ((side - 1) << 14));
    data += Bytes(5, '\0');
    return webpFile(riffChunk("VP8L", data));
}

// Small, complete pictures in formats that are not photo formats, each a file libvips would
// hand to a loader other than the photo loaders (ImageMagick for most) when sniffing the
// content of a file named ".jpg".
struct ForeignPicture {
    const char* form;
    Bytes bytes;
};
inline std::vector<ForeignPicture> foreignPictures() {
    Bytes bmp = "BM";
    put32le(bmp, 58);
    put32le(bmp, 0);
    put32le(bmp, 54);
    for (std::uint32_t value : {40u, 1u, 1u})
        put32le(bmp, value);
    put16le(bmp, 1);
    put16le(bmp, 24);
    for (std::uint32_t value : {0u, 4u, 2835u, 2835u, 0u, 0u})
        put32le(bmp, value);
    bmp += Bytes("\0\0\xff\0", 4);

    Bytes psd = "8BPS";
    put32be(psd, 0x00010000); // version 1, then six reserved bytes
    psd += Bytes(4, '\0');
    psd += Bytes("\0\x03", 2); // channels
    put32be(psd, 1);           // height
    put32be(psd, 1);           // width
    psd += Bytes("\0\x08\0\x03", 4);
    psd += Bytes(14, '\0'); // empty colour, resource and layer sections; raw data
    psd += Bytes("\0\0\0", 3);

    Bytes tga("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
    put16le(tga, 1);
    put16le(tga, 1);
    tga += Bytes("\x18\0\0\0\xff", 5);

    return {
        {"BMP", bmp},
        {"PSD", psd},
        {"TGA", tga},
        {"MIFF", "id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  matte=False\n"
                 "columns=2  rows=2  depth=8\ncolorspace=sRGB\n\f\n:\x1a" +
                     Bytes(12, '\x7f')},
        {"PPM", "P6\n2 2\n255\n" + Bytes(12, '\x7f')},
        {"matrix", "2 2\n1 2\n3 4\n"},
    };
}

// A lossy WebP declaring width × height pixels (at most 16383 on a side), its frame cut short.
inline Bytes webpLossyHeader(unsigned width, unsigned height) {
    Bytes frame("\x10\x02\0\x9d\x01\x2a", 6); // a key frame's tag and start code
    put16le(frame, width);
    put16le(frame, height);
    frame += Bytes(8, '\0');
    return webpFile(riffChunk("VP8 ", frame));
}

// An animated WebP's header: its canvas of width × height pixels and no frame yet.
inline Bytes webpAnimatedHeader(unsigned width, unsigned height) {
    Bytes extended("\x02\0\0\0", 4); // flags: animation
    for (unsigned side : {width - 1, height - 1}) {
        extended += static_cast<char>(side & 0xff);
        extended += static_cast<char>((side >> 8) & 0xff);
        extended += static_cast<char>((side >> 16) & 0xff);
    }
    return webpFile(riffChunk("VP8X", extended) + riffChunk("ANIM", Bytes(6, '\0')));
}

inline void writeHeader(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

} // namespace quorrel::fixtures
