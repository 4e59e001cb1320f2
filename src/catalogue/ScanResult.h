#pragma once

#include "catalogue/MediaItem.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorrel {

// The outcome of one scan (only `MediaScanner::scan` makes one). `items` are in ascending `id`
// with duplicates marked; ids need not be contiguous, since a file whose item could not be
// built leaves its position empty. `skippedOverLimit` counts files that qualified after the
// per-sort limit was reached. `root` is the single source, or the parent folder of the first of
// several sources.
struct ScanResult {
    std::vector<MediaItem> items;
    std::int64_t skippedOverLimit = 0;
    std::filesystem::path root;
};

} // namespace quorrel
