#pragma once

#include <string_view>

namespace quorrel {

// True when a directory with this extension (without the dot, any case) is a package: one
// document or program that the file manager of the original platform shows as a single file
// (application and plug-in bundles, document packages, media libraries, project folders).
// A scan collects a package as one file and never walks into it; undo treats it as one file.
// The table is constant: callable from any thread.
bool isPackageExtension(std::string_view extension);

} // namespace quorrel
