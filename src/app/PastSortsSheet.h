#pragma once

#include "organizer/SortRun.h"
#include "platform/files/FileSystem.h"

#include <QLocale>
#include <QString>

#include <filesystem>
#include <optional>

namespace quorrel {

// The texts of the sheet that lists the sorts recorded on this computer, and the choice of how
// one of them is undone. Pure; the view binds the application state and calls these.
namespace PastSortsSheet {

// How the confirmed undo of a listed sort is carried out.
enum class UndoRoute {
    current, // it is the main window's current sort: undo that, which also clears the window
    past,    // an older sort: undo its output folder only
};

// `current` when the window's current sort writes to the same folder as the listed one,
// compared by canonical paths (links, "." and ".." resolved; a path that cannot be resolved is
// compared as written), so two spellings of one folder are one sort.
UndoRoute undoRoute(const std::optional<std::filesystem::path>& currentOutput,
                    const std::filesystem::path& listed, FileOps& ops = FileOps::real());

// The display name of the first source, or "Sort" for a record without sources.
QString title(const SortRun& run);
// Date and time, " · ", the number of files, " files · " and the output folder's name.
QString detail(const SortRun& run, const QLocale& locale = QLocale());
// A count in the locale's grouping with every narrow no-break space made an ordinary one.
QString count(qint64 n, const QLocale& locale = QLocale());
// The confirmation's message for a sort's output folder.
QString confirmMessage(const std::filesystem::path& output);

constexpr const char* emptyText = "No sorts on this computer yet.";

} // namespace PastSortsSheet
} // namespace quorrel
