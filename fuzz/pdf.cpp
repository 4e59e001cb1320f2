// The PDF reader (title and first page text): the input is the file.

#include "fuzz/FuzzInput.h"
#include "platform/documents/PdfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "input.pdf";
    fuzz::writeFile(file, fuzz::text(data, size));
    PdfReader::read(file);
    return 0;
}
