// The run record: the input is a "quorrel.json", decoded directly and read back as the history
// of a folder holding one output folder with it.

#include "fuzz/FuzzInput.h"
#include "organizer/History.h"
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::string_view input = fuzz::text(data, size);
    try {
        const SortRun run = RunRecord::decode(input);
        for (const SortedFile& file : run.files) {
            file.safeRelativePath();
            file.number();
        }
    } catch (const DecodingError&) {
    }
    static const std::filesystem::path output = [] {
        std::filesystem::create_directories(fuzz::scratch() / "runs" / "2024-06-01 18.30");
        return fuzz::scratch() / "runs" / "2024-06-01 18.30";
    }();
    fuzz::writeFile(output / Organizer::manifestFile, input);
    Organizer::history(output.parent_path());
    return 0;
}
