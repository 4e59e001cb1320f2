#include "organizer/RunRecord.h"

#include "organizer/SortRun.h"

namespace quorrel::RunRecord {

std::string encode(const SortRun& run) {
    // Byte for byte `Json::dump(run.toJson())`, without building the Value of every file.
    Json::Writer out;
    out.reserve(4096 + 512 * run.files.size()); // a file's entry takes 400 to 800 bytes
    run.writeJson(out);
    return out.take();
}

SortRun decode(std::string_view text) {
    return SortRun::fromJson(Json::parse(text));
}

void save(FileOps& ops, const std::filesystem::path& folder, const SortRun& run) {
    auto path = folder / Organizer::manifestFile;
    std::string text = encode(run);
    FileSystem::check(FileSystem::writeAtomically(ops, path, text), "write", path);
}

SortRun load(FileOps& ops, const std::filesystem::path& folder) {
    auto path = folder / Organizer::manifestFile;
    std::string text;
    FileSystem::check(FileSystem::readFile(ops, path, text), "read", path);
    return decode(text);
}

} // namespace quorrel::RunRecord
