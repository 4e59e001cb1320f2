#include "platform/media/ImageData.h"
#include "platform/media/ImageDecoder.h"

#include "support/ImageHeaders.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorrel {
namespace {

// A file named ".jpg" is read only when its content is one of the photo formats: whatever
// libvips would sniff in it otherwise (ImageMagick's formats, its own PPM and matrix readers)
// is refused, from a file and from bytes in memory alike.
TEST(ImageLoaders, OnlyPhotoFormatsAreDecoded) {
    fixtures::TempDir dir;
    for (const fixtures::ForeignPicture& picture : fixtures::foreignPictures()) {
        const auto file = dir / (std::string(picture.form) + ".jpg");
        fixtures::writeHeader(file, picture.bytes);
        EXPECT_FALSE(ImageDecoder::thumbnail(file, 64)) << picture.form;
        EXPECT_FALSE(ImageData::decode(
            {reinterpret_cast<const std::uint8_t*>(picture.bytes.data()), picture.bytes.size()}))
            << picture.form;
    }

    // The photo formats themselves still decode, whatever their file is called.
    const RgbaImage red = fixtures::solidImage(8, 6, 0xff0000ff);
    for (const char* form : {"jpg", "png", "webp", "tif", "gif", "heic"}) {
        const auto saved = dir / (std::string("photo.") + form);
        ASSERT_TRUE(fixtures::saveImage(red, saved)) << form;
        const auto renamed = dir / (std::string(form) + "-named.jpg");
        std::filesystem::rename(saved, renamed);
        const std::optional<RgbaImage> thumb = ImageDecoder::thumbnail(renamed, 64);
        ASSERT_TRUE(thumb) << form;
        EXPECT_EQ(thumb->width, 8) << form;
    }
}

} // namespace
} // namespace quorrel
