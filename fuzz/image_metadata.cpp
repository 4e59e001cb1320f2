// The still-image metadata reader (EXIF and XMP dates, maker, comment, picture size). The first
// byte picks the reader: 'h' the HEIF one, anything else exiv2's; the rest is the file.

#include "fuzz/FuzzInput.h"
#include "platform/media/ImageMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    if (size == 0)
        return 0;
    const std::filesystem::path file = fuzz::scratch() / "input";
    fuzz::writeFile(file, fuzz::text(data + 1, size - 1));
    ImageMetadata::read(file.string(), data[0] == 'h' ? "heic" : "jpg");
    return 0;
}
