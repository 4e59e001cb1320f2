#pragma once

#include <filesystem>

namespace quorrel::UserFolders {

// The user's home folder: $HOME when set, else the password database's entry, else "/".
std::filesystem::path home();

// The freedesktop base folders: the variable's value when it is an absolute path (relative
// values are invalid under the base directory rules and ignored), else the default below home.
std::filesystem::path dataHome();  // $XDG_DATA_HOME, default ~/.local/share
std::filesystem::path stateHome(); // $XDG_STATE_HOME, default ~/.local/state

} // namespace quorrel::UserFolders
