#include "organizer/RunRecord.h"

#include "organizer/SortRun.h"

namespace quorrel::RunRecord {

std::string encode(const SortRun& run) {
    return Json::dump(run.toJson());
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
