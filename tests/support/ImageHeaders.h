#pragma once

// Picture files made of little more than a header, written byte by byte: they declare whatever
// size a test needs without holding its pixels.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

inline Bytes pngChunk(const Bytes& type, const Bytes& data) {
    Bytes out;
    put32be(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    put32be(out, crc32(type + data));
    return out;
}

// A PNG with an RGBA header of side × side pixels and a stored (uncompressed) data stream.
inline Bytes pngHeader(std::uint32_t side) {
    Bytes header;
    put32be(header, side);
    put32be(header, side);
    header += Bytes("\x08\x06\0\0\0", 5);
    const Bytes zlibStored("\x78\x01\x01\x01\0\xfe\xff\0\0\x01\0\x01", 12);
    return Bytes("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStored) +
           pngChunk("IEND", "");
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

// A lossless WebP declaring side × side pixels (at most 16383 on a side).
inline Bytes webpHeader(std::uint32_t side) {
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

inline void writeHeader(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

} // namespace quorrel::fixtures
