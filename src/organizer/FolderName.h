#pragma once

#include "catalogue/Category.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorrel::Organizer {

// The longest name one folder entry may have on Linux file systems, in bytes.
constexpr std::size_t maxComponentBytes = 255;

// The name of a category's folder on disk: always exactly one entry directly inside the output
// folder. The category keeps its own name for display and for the record (`folderName`, `key`);
// every path the organizer builds for a category takes this instead.
//
// Built-in categories come out unchanged. A custom name is made safe in this order:
//  1. every "/" becomes "∕" (U+2215 DIVISION SLASH) and every NUL byte becomes "-";
//  2. a name that is empty, "." or "..", or that begins, in any letter case of ASCII, with
//     "quorrel.json" or "old names.txt" (the run record, the old-names list and the temporaries
//     written beside them) or with ".quorrel-" (moves in progress) gets "_" in front;
//  3. a name longer than 255 bytes is cut to at most 255 bytes at a UTF-8 character boundary.
// Two names can meet in one folder this way ("a/b" and "a∕b"), as a custom folder named like a
// built-in one does; names of files are made unique per category, as for those.
std::string folderComponent(const Category& category);
// The same rule for a bare name.
std::string folderComponent(std::string_view name);

// The longest start of `text` that takes at most `max` bytes and ends at a UTF-8 character
// boundary (a run of bytes that is not UTF-8 is cut where it stands).
std::string cutToBytes(std::string_view text, std::size_t max);

} // namespace quorrel::Organizer
