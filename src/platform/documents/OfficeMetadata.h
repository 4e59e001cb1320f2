#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::OfficeMetadata {

// The title the desktop's indexer would show for a file, read from the file's own metadata:
// an Office Open XML package's docProps/core.xml, an OpenDocument file's meta.xml, or a legacy
// Office file's OLE summary information. The format is told by the file's first bytes, not its
// name. UTF-8; no value when the file has no such metadata, the title is empty, or anything is
// damaged. Metadata entries are read with a 1 MiB cap. Never throws; any thread.
std::optional<std::string> title(const std::filesystem::path& file);

} // namespace quorrel::OfficeMetadata
