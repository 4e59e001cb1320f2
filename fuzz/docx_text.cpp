// The Word (Office Open XML) text reader: the input is word/document.xml of a package.

#include "fuzz/FuzzPackages.h"
#include "platform/documents/RichTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "input.docx";
    fixtures::writeZip(file, {{"word/document.xml", std::string(fuzz::text(data, size))}},
                       fixtures::ZipEntries::stored);
    RichTextReader::plainText(file, RichTextReader::Format::docx, 600);
    return 0;
}
