// The title readers of office files. The first byte picks how the rest is packed:
//   'x' docProps/core.xml of an Office Open XML package,
//   'o' meta.xml of an OpenDocument package,
//   's' the summary information stream of an OLE compound file,
//   anything else: the rest is the file itself (the format is told by its first bytes).

#include "fuzz/FuzzPackages.h"
#include "platform/documents/OfficeMetadata.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorrel::fuzz::quietGlib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    if (size == 0)
        return 0;
    const std::string part(fuzz::text(data + 1, size - 1));
    const std::filesystem::path file = fuzz::scratch() / "input";
    switch (data[0]) {
    case 'x':
        fixtures::writeZip(file, {{"docProps/core.xml", part}}, fixtures::ZipEntries::stored);
        break;
    case 'o':
        fixtures::writeZip(file, {{"meta.xml", part}}, fixtures::ZipEntries::stored);
        break;
    case 's':
        fixtures::writeOle(file, {{"\005SummaryInformation", part}});
        break;
    default:
        fuzz::writeFile(file, part);
        break;
    }
    OfficeMetadata::title(file);
    return 0;
}
