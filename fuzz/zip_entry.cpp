// The zip entry reader and its caps: the input is the archive, read for a few entry names with
// a cap below, at and above the usual entry sizes.

#include "fuzz/FuzzInput.h"
#include "platform/documents/ZipReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "input.zip";
    fuzz::writeFile(file, fuzz::text(data, size));
    for (const auto& [name, cap] : {std::pair<const char*, std::size_t>{"content.xml", 0},
                                    {"content.xml", 64},
                                    {"word/document.xml", 1u << 20},
                                    {"meta.xml", 16u << 20}}) {
        const auto entry = ZipReader::readEntry(file, name, cap);
        if (entry && entry->bytes.size() > cap)
            std::abort(); // more than the cap came back
    }
    return 0;
}
