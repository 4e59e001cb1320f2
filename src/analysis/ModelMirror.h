#pragma once

#include "analysis/ModelManifest.h"
#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorrel {

// A place that holds the model files instead of the hub, for machines without a network and
// for tests: a local folder (an absolute path or a file: URL) or an https address, either laid
// out like the hub's revision folder (each file under the path it has after
// ".../resolve/<revision>/" in the manifest's address). The manifest still decides what a file
// must be: every file from a mirror is verified against its size and SHA-256.
namespace ModelMirror {

// The environment variable that names a mirror; it wins over the application's setting.
inline constexpr const char* environmentVariable = "QUORREL_MODEL_MIRROR";

// A mirror named in an unusable form: neither an absolute folder nor an https address.
class MirrorError : public Error {
public:
    using Error::Error;
};

// The environment's mirror; empty when unset.
std::string fromEnvironment();

// The file's path inside a revision folder: what follows "/resolve/<revision>/" in its
// address, else the address's last path component.
std::string relativeName(std::string_view url);

// Whether the mirror is a local folder; throws MirrorError for a form that is neither.
bool isLocal(std::string_view mirror);
// The folder of a local mirror.
std::filesystem::path folder(std::string_view mirror);
// The address of a file at a remote mirror.
std::string address(std::string_view mirror, std::string_view url);

// Copies one manifest file from a local mirror into `part`, hashing as it goes; progress is the
// bytes written. Fails with ModelStoreError::checksumMismatch when the copy is longer than the
// manifest says or does not hash to its digest, and FileSystemError when a file cannot be read
// or written.
void copy(const ModelFile& file, const std::filesystem::path& source,
          const std::filesystem::path& part, const std::function<void(std::int64_t)>& progress);

} // namespace ModelMirror
} // namespace quorrel
