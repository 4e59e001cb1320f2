#include "platform/media/ImageMetadata.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

} // namespace
} // namespace quorrel
