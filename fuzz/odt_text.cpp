// The OpenDocument text reader: the input is content.xml of a package.

#include "fuzz/FuzzPackages.h"
#include "platform/documents/RichTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "input.odt";
    fixtures::writeZip(file, {{"content.xml", std::string(fuzz::text(data, size))}},
                       fixtures::ZipEntries::stored);
    RichTextReader::plainText(file, RichTextReader::Format::odt, 600);
    return 0;
}
