#pragma once

#include <QString>

#include <filesystem>

namespace quorrel {

// Shows a file or folder selected in the desktop's file manager: asks the session's
// org.freedesktop.FileManager1 service (ShowItems) without waiting for it, and opens the
// enclosing folder through the desktop's URL handler when there is no session bus, or the
// service is missing, fails or does not answer. Each of those is logged, and so is a folder
// that nothing opened. Never runs a command line. Main thread.
namespace FileManager {

// The item as ShowItems takes it: a file URI, every byte that is not plain ASCII or is
// reserved in a path (a space, "%", "#", "?") percent-encoded.
QString itemUri(const std::filesystem::path& item);

void reveal(const std::filesystem::path& item);

} // namespace FileManager
} // namespace quorrel
