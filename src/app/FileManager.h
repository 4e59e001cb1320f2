#pragma once

#include <filesystem>

namespace quorrel {

// Shows a file or folder selected in the desktop's file manager: asks the session's
// org.freedesktop.FileManager1 service (ShowItems) without waiting for it, and opens the
// enclosing folder through the desktop's URL handler when there is no such service or it
// answers with an error. Never runs a command line. Main thread.
namespace FileManager {

void reveal(const std::filesystem::path& item);

} // namespace FileManager
} // namespace quorrel
