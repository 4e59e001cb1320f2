// Writes the hostile-media folder that bench/hostile-media.sh sorts: small files that once cost
// gigabytes or a whole analysis step, among ordinary photos, clips and documents.
//
//   bench_hostile_media OUT [--photos N]
//
// The hostile files: a GIF, a progressive JPEG and an interlaced 16-bit PNG each declaring
// 12288 × 12288 pixels; a MIFF picture (ImageMagick's format, whose pixels go to a disk cache)
// and a BMP named .jpg; a cut-off camera RAW; an MP4 whose
// 4-bit sample-size table describes 60M samples; a PDF whose Flate stream inflates to 20M text
// operators; a docx whose document part is 16 MiB of bare tags. The ordinary files: N photos
// (default 60, 12 megapixels, JPEG), 6 PNG screenshots, 8 titled PDFs and 4 docx (the script
// adds clips made with the ffmpeg command).

#include "support/DocumentFixtures.h"
#include "support/ImageHeaders.h"
#include "support/IsoMediaFixtures.h"
#include "support/MediaFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using namespace quorrel;
namespace fs = std::filesystem;
using fixtures::iso::u32;
using fixtures::iso::zeros;

constexpr int side = 12288; // the largest side a picture may declare

std::string le16(unsigned v) {
    return {char(v), char(v >> 8)};
}
std::string le32(unsigned v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// zlib-compresses `head`, then `unit` `times` over, then `tail`, fed in pieces.
std::string deflateRepeated(const std::string& head, const std::string& unit, std::size_t times,
                            const std::string& tail = {}) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    auto pump = [&](const std::string& data, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    const std::size_t perPiece =
        std::max<std::size_t>(1, (1 << 20) / std::max<std::size_t>(1, unit.size()));
    std::string piece;
    for (std::size_t i = 0; i < perPiece; ++i)
        piece += unit;
    while (times > 0) {
        const std::size_t n = std::min(times, perPiece);
        pump(n == perPiece ? piece : piece.substr(0, n * unit.size()), Z_NO_FLUSH);
        times -= n;
    }
    pump(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// 12288² 16-bit RGB, Adam7-interlaced, every row zero: some 900 MB of rows in 1 MB.
std::string interlacedPng() {
    constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::size_t raw = 0;
    for (const auto& p : passes) {
        const std::size_t width = (side - p[0] + p[2] - 1) / p[2];
        const std::size_t height = (side - p[1] + p[3] - 1) / p[3];
        raw += height * (1 + width * 6); // a filter byte and the row
    }
    return "\x89PNG\r\n\x1a\n" +
           fixtures::pngChunk("IHDR",
                              u32(side) + u32(side) + std::string("\x10\x02\x00\x00\x01", 5)) +
           fixtures::pngChunk("IDAT", deflateRepeated({}, std::string(1, '\0'), raw)) +
           fixtures::pngChunk("IEND", "");
}

// ImageMagick's own format: 10900² of 8-bit RGB, every row zero, each row's deflated piece after
// its length. Its pixel cache is too large for ImageMagick's memory limits and goes to a 950 MB
// file in TMPDIR.
std::string miff() {
    constexpr int miffSide = 10900;
    std::string out = "id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  matte=False\n"
                      "columns=" +
                      std::to_string(miffSide) + "  rows=" + std::to_string(miffSide) +
                      "  depth=8\ncolorspace=sRGB  compression=Zip  quality=0\n\f\n:\x1a";
    z_stream z{};
    deflateInit(&z, 9);
    std::string row(miffSide * 3, '\0');
    std::vector<unsigned char> buffer(row.size() + 1024);
    for (int y = 0; y <= miffSide; ++y) {
        const bool last = y == miffSide;
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        const std::size_t length = buffer.size() - z.avail_out;
        out += u32(static_cast<std::uint32_t>(length));
        out.append(reinterpret_cast<const char*>(buffer.data()), length);
    }
    deflateEnd(&z);
    return out;
}

// A Windows bitmap of 12000 × 12000, its rows missing.
std::string bmp() {
    return "BM" + le32(54 + 12000u * 12000u * 3) + zeros(4) + le32(54) + le32(40) + le32(12000) +
           le32(12000) + le16(1) + le16(24) + zeros(24) + std::string(4096, '\x40');
}

// The start of a TIFF-based camera RAW (Canon's CR2 header), cut off after it.
std::string cutRaw() {
    return "II*\0" + le32(16) + "CR\x02\0" + le32(0) + le16(3) + le16(256) + le16(4) + le32(1) +
           le32(6000) + le16(257) + le16(4) + le32(1) + le32(4000) + le16(273) + le16(4) + le32(1) +
           le32(0x100000) + le32(0);
}

// 20M text operators in one Flate stream.
std::string operatorPdf() {
    return fixtures::pdfPageBytes(deflateRepeated("BT /F1 9 Tf 72 700 Td (Opening words) Tj\n",
                                                  "(a) Tj\n", 20'000'000, "ET\n"),
                                  std::string("Operators"), "FlateDecode");
}

// A docx whose document part is 16 MiB of bare opening tags after a first paragraph.
void tagsDocx(const fs::path& file) {
    const std::string xml = fixtures::wordXml({"Opening words of a tagged document"});
    std::string part = xml.substr(0, xml.size() - std::string("</w:body></w:document>").size());
    part.reserve(part.size() + (16u << 20));
    while (part.size() < (16u << 20))
        part += "<a>";
    fixtures::writeZip(file, {{"word/document.xml", part}});
}

// A photo-like picture: smooth colour fields (a sky, a ground, a soft sun) that differ with the
// seed; no fine texture that the text finder would take for print.
RgbaImage photo(int width, int height, unsigned seed) {
    const int sunX = static_cast<int>(seed * 613 % static_cast<unsigned>(width));
    const int sunY = height / 4 + static_cast<int>(seed * 97 % static_cast<unsigned>(height / 4));
    return fixtures::makeImage(width, height, [=](int x, int y) {
        const bool sky = y < height / 2 + (x * static_cast<int>(seed % 5 + 1)) % (height / 8);
        unsigned r = sky ? 90 + 60 * y / height : 60 + 80 * y / height;
        unsigned g = sky ? 140 + 60 * y / height : 110 + 40 * x / width;
        unsigned b = sky ? 230 - 40 * y / height : 40 + (seed * 23) % 60;
        const double dx = x - sunX, dy = y - sunY;
        if (sky && dx * dx + dy * dy < 160.0 * 160.0)
            r = 250, g = 230, b = 150;
        return r << 24 | g << 16 | b << 8 | 0xffu;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_hostile_media OUT [--photos N]\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    int photos = 60;
    for (int i = 2; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--photos")
            photos = std::atoi(argv[i + 1]);
    fs::create_directories(out);
    if (!Vips::start()) {
        std::fputs("bench_hostile_media: libvips does not start\n", stderr);
        return 1;
    }

    fixtures::writeBytes(out / "declared-large.gif", fixtures::gifHeader(side));
    fixtures::writeBytes(out / "declared-large-progressive.jpg",
                         fixtures::jpegHeader(side, side, 0xc2));
    fixtures::writeBytes(out / "declared-large-interlaced.png", interlacedPng());
    fixtures::writeBytes(out / "magick-picture.jpg", miff());
    fixtures::writeBytes(out / "bitmap-picture.jpg", bmp());
    fixtures::writeBytes(out / "cut-off.cr2", cutRaw());
    fixtures::writeSampleTableMp4(out / "compact-table.mp4", 60'000'000,
                                  fixtures::SampleTable::compact);
    fixtures::writeBytes(out / "operators.pdf", operatorPdf());
    tagsDocx(out / "tags.docx");

    for (int i = 0; i < photos; ++i) {
        const fs::path file = out / ("photo-" + std::to_string(i) + ".jpg");
        if (!fixtures::saveImage(photo(4000, 3000, static_cast<unsigned>(i)), file))
            return 1;
    }
    for (int i = 0; i < 6; ++i)
        fixtures::saveImage(photo(1170, 2532, 1000u + static_cast<unsigned>(i)),
                            out / ("screenshot-" + std::to_string(i) + ".png"));
    for (int i = 0; i < 8; ++i)
        fixtures::writePdf(out / ("report-" + std::to_string(i) + ".pdf"),
                           {"Quarterly report number " + std::to_string(i), "Figures and notes"},
                           "Quarterly Report " + std::to_string(i));
    for (int i = 0; i < 4; ++i)
        fixtures::writeZip(
            out / ("letter-" + std::to_string(i) + ".docx"),
            {{"word/document.xml",
              fixtures::wordXml({"Letter to a friend number " + std::to_string(i)})},
             {"docProps/core.xml", fixtures::coreXml("Letter " + std::to_string(i))}});
    std::printf("%s\n", out.c_str());
    return 0;
}
