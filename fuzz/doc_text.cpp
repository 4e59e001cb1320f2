// The Word 97-2003 text reader: the input is the WordDocument stream and, after a separator,
// the table stream, written into an OLE compound file under both table names.

#include "fuzz/FuzzPackages.h"
#include "platform/documents/RichTextReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorrel::fuzz::quietGlib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const auto streams = fuzz::parts(fuzz::text(data, size), 2);
    const std::filesystem::path file = fuzz::scratch() / "input.doc";
    fixtures::writeOle(
        file, {{"WordDocument", streams[0]}, {"0Table", streams[1]}, {"1Table", streams[1]}});
    RichTextReader::plainText(file, RichTextReader::Format::doc, 600);
    return 0;
}
