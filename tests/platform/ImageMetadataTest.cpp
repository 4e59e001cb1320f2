#include "platform/media/ImageMetadata.h"

#include "support/ImageHeaders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace quorrel {
namespace {

// A 95-byte ISO media file (an "ftyp" box with a damaged size) found by fuzzing: exiv2 opens it
// as a QuickTime video by its content and its reader then never ends.
const std::string damagedQuickTime(
    "\xff\xff\xfd\x1c\x66\x74\x79\x70\x68\x65\x6c\x72\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x70\x69\x63\x74\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x55\x73\x65\x72\x43\x6f"
    "\x6d\x6d\x65\x6e\x00\x6d\x69\x66\x31\x68\x65\x69\x63\x6d\x69\x61\x66\x00\x00\x01"
    "\xe1\x6d\x65\x74\x61\x00\x00\x00\x00\x00\x00\x3e\x3e\x3e\x00\x01\x01\x00\x00\x00"
    "\x44\x40\x00\x03\x00\x01\x00\x00\x00\x00\x00\x00\x02\x05\x00",
    95);

TEST(ImageMetadata, VideoContainerNamedAsAPhotoGivesNothing) {
    fixtures::TempDir dir;
    const std::string path = (dir / "IMG_0001.jpg").string();
    std::ofstream(path, std::ios::binary) << damagedQuickTime;
    const ImageMetadata meta = ImageMetadata::read(path, "jpg");
    EXPECT_FALSE(meta.dateTimeOriginal);
    EXPECT_FALSE(meta.make);
    EXPECT_FALSE(meta.pixelSize);
}

// A camera PNG names its maker in its own chunks, which are read where a JPEG's EXIF maker is:
// text chunks under a maker's key, plain, compressed or international, and the eXIf block.
TEST(ImageMetadata, PngMakerFromTextAndExifChunks) {
    using fixtures::Bytes;
    using fixtures::pngChunk;
    using fixtures::zlibStored;
    const Bytes null(1, '\0');
    // EXIF with only TIFF Make, four bytes held in the entry itself.
    const Bytes exif = fixtures::tiffFile({{271, 2, 4, 'L' | ('G' << 8) | ('E' << 16)}});
    const struct {
        const char* name;
        Bytes chunks;
        std::optional<std::string> make;
    } cases[] = {
        {"tEXt", pngChunk("tEXt", "Make" + null + "Canon"), "Canon"},
        {"tEXt, Latin-1", pngChunk("tEXt", "make" + null + "Caf\xe9"), "Caf\xc3\xa9"},
        {"zTXt", pngChunk("zTXt", "exif:Make" + null + null + zlibStored("NIKON CORPORATION")),
         "NIKON CORPORATION"},
        {"iTXt", pngChunk("iTXt", "Make" + null + null + null + "en" + null + null + "FUJIFILM"),
         "FUJIFILM"},
        {"iTXt, compressed",
         pngChunk("iTXt", "tiff:Make" + null + "\x01" + null + null + null + zlibStored("Sony")),
         "Sony"},
        {"eXIf", pngChunk("eXIf", exif), "LGE"},
        {"eXIf after an APP1 prefix", pngChunk("eXIf", Bytes("Exif\0\0", 6) + exif), "LGE"},
        {"other keys", pngChunk("tEXt", "Software" + null + "Make") + pngChunk("tEXt", "Maker"),
         std::nullopt},
        {"damaged zTXt", pngChunk("zTXt", "Make" + null + null + "not zlib"), std::nullopt},
    };
    fixtures::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = (dir / "photo.png").string();
        fixtures::writeHeader(path, fixtures::pngFile(1170, 2532, 8, 6, false, c.chunks));
        const ImageMetadata meta = ImageMetadata::read(path, "png");
        EXPECT_EQ(meta.make, c.make) << c.name;
        EXPECT_EQ(meta.pixelSize, std::make_pair(std::int64_t{1170}, std::int64_t{2532})) << c.name;
    }
}

} // namespace
} // namespace quorrel
