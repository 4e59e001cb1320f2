#pragma once

#include "platform/Error.h"

#include <filesystem>
#include <string_view>

namespace quorrel {

// A file that should ship among the application's resources is not there.
class ResourceError : public Error {
public:
    using Error::Error;
};

// The application's read-only resources (the model manifest, the theme embeddings, fonts,
// images): real files in a folder "share/quorrel" beside the folder of the executable
// (<prefix>/bin/quorrel reads <prefix>/share/quorrel/). The environment variable
// QUORREL_RESOURCES, when set and not empty, names another folder and takes precedence; tests
// and tools run from a build tree use it to read the source tree's resources/.
namespace Resources {

// The resource folder, or ResourceError when none exists.
std::filesystem::path folder();

// The path of one resource inside the folder; ResourceError when it is missing.
std::filesystem::path file(std::string_view name);

} // namespace Resources
} // namespace quorrel
