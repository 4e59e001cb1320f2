#pragma once

#include "catalogue/Date.h"
#include "catalogue/Json.h"
#include "catalogue/SortMode.h"
#include "organizer/SortedFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// One sort: when it was organised, what was sorted, where the output went, and one entry per
// file. A plain value; the run record "quorrel.json" is its JSON form (RunRecord).
struct SortRun {
    std::int64_t version = 1; // readers do not check it
    Date createdAt{};
    std::vector<std::filesystem::path> sources; // in the order given
    std::filesystem::path output;
    SortMode mode = SortMode::quick;
    std::optional<std::string> model;
    std::vector<SortedFile> files; // in the engine's order
    std::vector<std::string> notes;
    std::optional<bool> keepNames; // true when the files kept their own names

    // Keys "version", "createdAt", "sources", "output" (a folder URL), "mode", "model" (left
    // out when absent), "files", "notes", "keepNames" (left out when absent). A source that is
    // a folder on disk is written as a folder URL (ending in "/").
    Json::Value toJson() const;
    // The same object as `toJson`, written straight into `out`: what the run record holds,
    // without building the Value of every file first.
    void writeJson(Json::Writer& out) const;
    // Strict: "model" and "keepNames" may be missing or null; every other key is required with
    // its exact type. Throws DecodingError.
    static SortRun fromJson(const Json::Value& json);
};

} // namespace quorrel
