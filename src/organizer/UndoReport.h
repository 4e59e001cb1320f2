#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorrel {

// The outcome of undoing one sort. A plain value.
struct UndoReport {
    // An output entry left in place, its path relative to the output folder, and why.
    struct Kept {
        std::string path;
        std::string reason;
        bool operator==(const Kept&) const = default;
    };

    std::int64_t removed = 0; // entries removed from the output folder
    std::vector<Kept> kept;   // sorted by path
    bool outputRemoved = false;

    bool operator==(const UndoReport&) const = default;
};

} // namespace quorrel
