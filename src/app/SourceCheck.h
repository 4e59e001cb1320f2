#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace quorrel {

// What a sort's sources and its chosen output folder must be before a sort may start, and the
// one sentence that says what is wrong. Pure apart from looking at the disk; main thread.
namespace SourceCheck {

// The sentence for the first source that is not there, is neither a folder nor a regular
// file, or that this user may not read (a folder must also be searchable); none when every
// source can be sorted. Paths are shown with the home folder as "~".
std::optional<QString> refusal(const std::vector<std::filesystem::path>& sources,
                               const std::filesystem::path& home);

// The sentence for a chosen output folder that is not there (an unplugged disk, a deleted
// folder) or is not a folder; none when it is one. Nothing is created.
std::optional<QString> outputRefusal(const std::filesystem::path& folder,
                                     const std::filesystem::path& home);

// Whether turning "Sort all files" on would find something in `sources`: at least one file
// that only that option takes.
bool holdsOtherFiles(const std::vector<std::filesystem::path>& sources);

// The first candidate that is an existing folder, else `home`: the start card never offers a
// folder that is not there.
std::filesystem::path existingFolder(const std::vector<std::filesystem::path>& candidates,
                                     const std::filesystem::path& home);

} // namespace SourceCheck
} // namespace quorrel
