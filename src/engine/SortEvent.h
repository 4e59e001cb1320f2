#pragma once

#include "catalogue/MediaItem.h"
#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"
#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quorrel {

// What a running sort reports to its caller, one value per happening, in the order the sort
// produces them. Every value is self-contained (it holds copies of the items, files and runs it
// names; a thumbnail is shared immutable pixels), so it may be handed to any thread.
struct SortEvent {
    // Once, before pass 1: the scan's items in ascending id and its over-the-limit count.
    struct Scanned {
        std::vector<MediaItem> items;
        std::int64_t overLimit = 0;
    };
    // Once per file as its pass-1 analysis ends; no thumbnail for files without one.
    struct Analyzed {
        SortedFile file;
        std::shared_ptr<const RgbaImage> thumbnail;
    };
    // Once, after pass 1 and the organising step: the run as written.
    struct Organized {
        SortRun run;
    };
    // Progress of pass 2, first with done 0.
    struct Naming {
        std::int64_t done = 0;
        std::int64_t total = 0;
    };
    // Once per file changed by pass 2.
    struct Refined {
        SortedFile file;
    };
    // Once per analysis step the watchdog switched off in one sort.
    struct Stalled {
        std::string step;
    };
    // Once, last, when the sort succeeds.
    struct Finished {
        SortRun run;
    };

    using Value = std::variant<Scanned, Analyzed, Organized, Naming, Refined, Stalled, Finished>;
    Value value;

    template <class T> const T* as() const { return std::get_if<T>(&value); }
};

} // namespace quorrel
