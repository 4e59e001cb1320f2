#pragma once

// MP4 files whose sample tables describe as many samples as asked, in the three forms that cost a
// demuxer an index entry per sample for half a byte of table or none: a 4-bit compact size table
// (`stz2`), one size for every sample (`stsz` with a sample size), and a fragment run without
// per-sample fields (`trun`). One 64 × 64 video track; the samples' data lies past the end of the
// file, so opening reads only the tables.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quorrel::fixtures {

enum class SampleTable { compact, constantSize, fragmentRun };

namespace iso {

inline std::string u32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string u16(std::uint16_t v) {
    return {char(v >> 8), char(v)};
}
inline std::string zeros(std::size_t n) {
    return std::string(n, '\0');
}
inline std::string box(std::string_view type, const std::string& payload) {
    return u32(static_cast<std::uint32_t>(8 + payload.size())) + std::string(type) + payload;
}
inline std::string fullBox(std::string_view type, std::uint32_t flags, const std::string& payload) {
    return box(type, u32(flags) + payload);
}
inline std::string matrix() {
    return u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x10000) + u32(0) + u32(0) + u32(0) +
           u32(0x40000000);
}

} // namespace iso

// The file's bytes; `samples` is the count the table describes.
inline std::string sampleTableMp4(std::uint32_t samples, SampleTable form) {
    using namespace iso;
    const bool fragmented = form == SampleTable::fragmentRun;
    const std::uint32_t tableSamples = fragmented ? 0 : samples;
    const std::string ftyp = box("ftyp", "isom" + u32(512) + "isom" + "mp41");
    const std::string mvhd =
        fullBox("mvhd", 0,
                u32(0) + u32(0) + u32(1000) + u32(tableSamples) + u32(0x10000) + u16(0x100) +
                    zeros(10) + matrix() + zeros(24) + u32(2));
    const std::string tkhd =
        fullBox("tkhd", 3,
                u32(0) + u32(0) + u32(1) + u32(0) + u32(tableSamples) + zeros(8) + u16(0) + u16(0) +
                    u16(0) + u16(0) + matrix() + u32(64 << 16) + u32(64 << 16));
    const std::string mdhd =
        fullBox("mdhd", 0, u32(0) + u32(0) + u32(1000) + u32(tableSamples) + u16(0x55C4) + u16(0));
    const std::string hdlr = fullBox("hdlr", 0, u32(0) + "vide" + zeros(12) + '\0');
    const std::string vmhd = fullBox("vmhd", 1, zeros(8));
    const std::string dinf = box("dinf", fullBox("dref", 0, u32(1) + fullBox("url ", 1, "")));
    const std::string entry =
        box("mp4v", zeros(6) + u16(1) + zeros(16) + u16(64) + u16(64) + u32(0x480000) +
                        u32(0x480000) + u32(0) + u16(1) + zeros(32) + u16(24) + u16(0xFFFF));
    const std::string stsd = fullBox("stsd", 0, u32(1) + entry);
    std::string sizes;
    switch (form) {
    case SampleTable::compact: {
        // Four bits a sample, each sample one byte long.
        std::string nibbles((static_cast<std::size_t>(samples) + 1) / 2, '\x11');
        sizes = fullBox("stz2", 0, zeros(3) + '\x04' + u32(samples) + nibbles);
        break;
    }
    case SampleTable::constantSize:
        sizes = fullBox("stsz", 0, u32(1) + u32(samples));
        break;
    case SampleTable::fragmentRun:
        sizes = fullBox("stsz", 0, u32(0) + u32(0));
        break;
    }
    const std::string timing = fragmented ? fullBox("stts", 0, u32(0))
                                          : fullBox("stts", 0, u32(1) + u32(samples) + u32(1));
    const std::string chunks = fragmented
                                   ? fullBox("stsc", 0, u32(0))
                                   : fullBox("stsc", 0, u32(1) + u32(1) + u32(samples) + u32(1));
    // The chunk lies past the end of the file.
    const std::string offsets =
        fragmented ? fullBox("stco", 0, u32(0)) : fullBox("stco", 0, u32(1) + u32(0x7FFFFFF0));
    const std::string stbl = box("stbl", stsd + timing + chunks + sizes + offsets);
    const std::string trak =
        box("trak", tkhd + box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl)));
    std::string moov = mvhd + trak;
    if (fragmented)
        moov += box("mvex", fullBox("trex", 0, u32(1) + u32(1) + u32(1) + u32(1) + u32(0)));
    std::string out = ftyp + box("moov", moov);
    if (fragmented) {
        const std::string traf =
            box("traf", fullBox("tfhd", 0x020000, u32(1)) + fullBox("trun", 0, u32(samples)));
        out += box("moof", fullBox("mfhd", 0, u32(1)) + traf);
    }
    return out + box("mdat", "");
}

inline void writeSampleTableMp4(const std::filesystem::path& file, std::uint32_t samples,
                                SampleTable form) {
    std::ofstream(file, std::ios::binary) << sampleTableMp4(samples, form);
}

} // namespace quorrel::fixtures
