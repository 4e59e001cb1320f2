#pragma once

#include "catalogue/FileGroup.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::DocumentReader {

// Finds up to six words that describe a document: its file name's words, unless the document
// carries a usable title (documents, spreadsheets, slides) or, for documents only, an opening
// line that says more. No state; every function is synchronous, never throws, and may run on
// two threads at once. A file that cannot be opened, parsed or decoded only loses that source of
// words.

inline constexpr std::size_t maxWords = 6;
inline constexpr std::size_t plainTextBytes = 4096;
inline constexpr std::size_t richTextCharacters = 600; // also the PDF page text
inline constexpr std::size_t maxLineCharacters = 120;  // a usable line has fewer than 121

// At most 6 lower-case ASCII words (`Slug.words`), possibly none.
std::vector<std::string> words(const std::filesystem::path& file, FileGroup group);
// The same with the document's bytes read at `contents`, another way to the file (a descriptor
// held open, as /proc/self/fd/N); its words, format and junk titles still come from `file`.
std::vector<std::string> words(const std::filesystem::path& file,
                               const std::filesystem::path& contents, FileGroup group);

// The document's usable title: the PDF title (for ".pdf"), then the title in the file's own
// metadata, each trimmed and without an Office application prefix; absent when none is usable.
std::optional<std::string> title(const std::filesystem::path& file);

// The first line of the document's opening text with at least two words and fewer than 121
// characters, trimmed and without an Office application prefix; absent when there is none.
std::optional<std::string> firstText(const std::filesystem::path& file);

// Whether a cleaned title says nothing beyond the file name: a placeholder ("Untitled",
// "Document", "Sheet1", ...), anything starting with "untitled", the file's name with or without
// its extension (any case), or a text containing "/" or "\".
bool isJunkTitle(std::string_view title, const std::filesystem::path& file);

// The file's first `count` bytes decoded as UTF-8, invalid sequences (a character cut at the end
// too) replaced by U+FFFD; absent when the file cannot be read or is empty.
std::optional<std::string> readPrefix(const std::filesystem::path& file, std::size_t count);

} // namespace quorrel::DocumentReader
