#pragma once

#include "catalogue/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorrel {

// The groups of files that are not photos, videos or audio, chosen by the file's extension.
// The title is the text form and the output folder name; a group compares and hashes by its
// title. Constant tables: callable from any thread.
enum class FileGroup : std::uint8_t {
    documents,
    spreadsheets,
    slides,
    archives,
    installers,
    code,
    fonts,
    design,
    other,
};

inline constexpr std::array<FileGroup, 9> allFileGroups = {
    FileGroup::documents, FileGroup::spreadsheets, FileGroup::slides,
    FileGroup::archives,  FileGroup::installers,   FileGroup::code,
    FileGroup::fonts,     FileGroup::design,       FileGroup::other,
};

// The title: "Design files".
std::string_view rawValue(FileGroup group);
// The singular prefix of new file names: "Design".
std::string_view prefix(FileGroup group);
// The group whose title is exactly `text`, no value otherwise.
std::optional<FileGroup> fileGroupFromRawValue(std::string_view text);

// Lower-case extension (no dot) to group, built once on first use and never destroyed.
const std::unordered_map<std::string, FileGroup>& fileGroupExtensionTable();

// The group of a file: its lower-cased extension looked up in the table, `other` when the
// extension is unknown or there is none ("Deck.KEY" is `slides`, "Tool.app/" is `installers`).
FileGroup fileGroupOf(const std::filesystem::path& file);

// Stored as the title; an unknown title fails with a DecodingError.
template <class BasicJson> void to_json(BasicJson& json, FileGroup group) {
    json = std::string(rawValue(group));
}
void from_json(const Json::Value& json, FileGroup& group);

} // namespace quorrel

template <> struct std::hash<quorrel::FileGroup> {
    std::size_t operator()(quorrel::FileGroup group) const noexcept {
        return std::hash<std::string_view>{}(quorrel::rawValue(group));
    }
};
