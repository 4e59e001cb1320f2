// The RTF text reader: the input is the file.

#include "fuzz/FuzzInput.h"
#include "platform/documents/RichTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "input.rtf";
    fuzz::writeFile(file, fuzz::text(data, size));
    RichTextReader::plainText(file, RichTextReader::Format::rtf, 600);
    return 0;
}
