#pragma once

#include "organizer/SortedFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorrel {

// One analysed file waiting for the organising step (the engine names it SortEngine::Pending):
// category, words, label and hints set by pass 1, its relative path empty and its link pending
// until then. `triptych` is a video's encoded frame strip, kept for pass 2 to decode again;
// absent for other kinds and for files given up by the watchdog. A plain value.
struct SortEnginePending {
    SortedFile file;
    std::optional<std::vector<std::uint8_t>> triptych;
};

} // namespace quorrel
