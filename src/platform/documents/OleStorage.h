#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::OleStorage {

// True when the file starts with the signature of an OLE compound file (Word 97–2003 and the
// other legacy Office formats).
bool looksLikeOle(const std::filesystem::path& file);

// The bytes of the top-level stream `name` of an OLE compound file (libgsf), or no value when
// the file is not one, has no such stream, or the stream is longer than `maxBytes` (nothing of
// it is read then). Never throws; any thread.
std::optional<std::string> readStream(const std::filesystem::path& file, const std::string& name,
                                      std::size_t maxBytes);

// The Title of the file's summary information ("\005SummaryInformation"), UTF-8; no value when
// it has none, or the stream is missing, damaged or longer than 1 MiB.
std::optional<std::string> summaryTitle(const std::filesystem::path& file);

} // namespace quorrel::OleStorage
