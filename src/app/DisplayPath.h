#pragma once

#include <QString>

namespace quorrel {

// How a folder path is shown to the user. Pure.
namespace DisplayPath {

// The path with the home folder at its start written "~": only at the start and only as whole
// components, so with the home /home/al, /home/al/Downloads reads ~/Downloads while
// /home/alice and /srv/home/al stay as they are. A home of "/" (or none) replaces nothing.
QString tilde(const QString& path, const QString& home);
// The same with the user's own home folder.
QString tilde(const QString& path);

// The name a file manager shows for a folder: its last component ("/" for the root).
QString folderName(const QString& path);

} // namespace DisplayPath
} // namespace quorrel
