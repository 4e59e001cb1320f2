#pragma once

#include "catalogue/Category.h"
#include "catalogue/Date.h"
#include "catalogue/Json.h"
#include "catalogue/Label.h"
#include "catalogue/MediaKind.h"
#include "catalogue/VideoHints.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// One file of a sort: its category, label and words, its path inside the output folder and how
// it was placed there. A plain value; equal (and hashed alike) by `id`, `relativePath` and
// `category` only, so it can key hashed sets and maps.
struct SortedFile {
    // How a file was placed in the output folder. The text form is the case name.
    enum class LinkKind { hardLink, clone, copy, skipped, pending };

    std::int64_t id = 0;            // the scanned item's id; unique within a run
    std::filesystem::path original; // the user's file; never moved, renamed or deleted
    std::uint64_t inode = 0;        // the original's inode as the scan saw it
    MediaKind kind = MediaKind::document;
    Date date{};
    Category category;
    std::vector<std::string> words;
    std::optional<Label> label;
    std::optional<VideoHints> hints;
    std::optional<std::int64_t> duplicateOf;
    // The category's folder, "/", the file's name; empty until names are assigned. Read back
    // from a record it is outside input: use `safeRelativePath` before touching the disk.
    std::string relativePath;
    LinkKind link = LinkKind::pending;
    std::optional<std::string> note; // a user-facing sentence when placement failed
    // The rest of the original's identity as the scan saw it, beside `inode`, for placement
    // only (not part of the record): its device (0 when not known) and whether it was a folder
    // (a package) rather than a regular file.
    std::uint64_t device = 0;
    bool folder = false;

    // A file not named or placed yet: `relativePath` empty, `link` pending, no note.
    SortedFile(std::int64_t id, std::filesystem::path original, std::uint64_t inode, MediaKind kind,
               Date date, Category category, std::vector<std::string> words,
               std::optional<Label> label = std::nullopt,
               std::optional<VideoHints> hints = std::nullopt,
               std::optional<std::int64_t> duplicateOf = std::nullopt);

    // The last component of `relativePath`: the file's name inside its folder.
    std::string newName() const;
    // The number inside a new name: "Travel_07_beach-sunset.jpg" gives 7; none when the name
    // has no second "_"-separated piece or that piece is not a decimal integer.
    std::optional<std::int64_t> number() const;
    // `relativePath` as a path inside the output folder, or no value when it could reach
    // anywhere else (see `Organizer::checkedRelativePath`). Every use of the path on disk goes
    // through this.
    std::optional<std::filesystem::path> safeRelativePath() const;

    bool operator==(const SortedFile& other) const {
        return id == other.id && relativePath == other.relativePath && category == other.category;
    }
    std::size_t hash() const noexcept;

    Json::Value toJson() const;
    // The same object as `toJson`, written straight into `out` (the run record's fast path).
    void writeJson(Json::Writer& out) const;
    // Strict: "label", "hints", "duplicateOf" and "note" may be missing or null; every other key
    // is required with its exact type. Throws DecodingError.
    static SortedFile fromJson(const Json::Value& json);
};

// "hardLink", "clone", "copy", "skipped" or "pending".
std::string_view toString(SortedFile::LinkKind link);
// The case whose name matches exactly; no value for any other text.
std::optional<SortedFile::LinkKind> linkKindFromString(std::string_view text);

namespace Organizer {

// A relative path as the run record holds it, checked before it is used on disk: exactly a
// folder and a name joined by one "/", neither empty, "." nor "..", no NUL byte, not absolute.
// No value for anything else (the empty text of a file not yet named included).
std::optional<std::filesystem::path> checkedRelativePath(std::string_view text);

} // namespace Organizer
} // namespace quorrel

template <> struct std::hash<quorrel::SortedFile> {
    std::size_t operator()(const quorrel::SortedFile& file) const noexcept { return file.hash(); }
};
