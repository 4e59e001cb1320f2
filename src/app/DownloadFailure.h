#pragma once

#include <QString>

#include <exception>

namespace quorrel {

struct ModelManifest;

// The one sentence a failed model install shows: the error's own, except that a file the
// download got wrong (a corrupted body, an HTTP error) is named by its component's title, not
// by its path inside the model folder. Main thread.
namespace DownloadFailure {

QString sentence(std::exception_ptr failure, const ModelManifest& manifest);

} // namespace DownloadFailure
} // namespace quorrel
