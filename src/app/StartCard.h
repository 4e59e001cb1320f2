#pragma once

#include "catalogue/Date.h"
#include "platform/files/FileSystem.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace quorrel {

// The texts and the one disk test of the start card, the panel beside the empty drop area
// that shows the folder to sort, where sorted folders go, the two sort options and the sort
// button. Pure; the view binds the application state and calls these.
namespace StartCard {

constexpr const char* otherDiskNote =
    "Another disk than the files: they will be copied there (uses space).";

// Whether sorting `source` now would copy the files rather than link them: the output folder
// the organizer will really make (inside `outputFolder` when one is chosen; otherwise in the
// home folder's "Quorrel", or on the source's own disk when it lies on another one that can
// take it) is on another device than the source. Never throws.
bool copiesFiles(const std::filesystem::path& source,
                 const std::optional<std::filesystem::path>& outputFolder,
                 const std::filesystem::path& home, Date now, FileOps& ops = FileOps::real());

// "Sort " and the folder's display name.
QString sortLabel(const QString& sourceFolder);

} // namespace StartCard
} // namespace quorrel
