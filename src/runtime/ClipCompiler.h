#pragma once

#include "platform/Error.h"

#include <array>
#include <filesystem>
#include <vector>

namespace quorrel {

// A compiled model that could not be written (a full disk, a folder without write access).
class ModelWriteError : public Error {
public:
    using Error::Error;
};

// Compiles CLIP model packages. A package is a folder with the extension "mlpackage" holding a
// Hugging Face checkpoint: "config.json", "model.safetensors" (both towers, F32, F16 or BF16)
// and, optionally, "preprocessor_config.json" (the image mean and deviation). Compiling checks
// the checkpoint against its configuration (every tensor's name, dtype, shape and byte range),
// converts it to f32 in the runtime's layout and writes two compiled models beside each other:
// "<base>-image.mlmodelc" and "<base>-text.mlmodelc".
// Any thread may compile; two compiles of the same package into the same folder at once end
// with one of them finding the targets present.
namespace ClipCompiler {

// The two targets of a package: outputDir/<base>-image.mlmodelc and <base>-text.mlmodelc.
std::array<std::filesystem::path, 2> targets(const std::filesystem::path& package,
                                             const std::filesystem::path& outputDir);

// Compiles every target of the package that does not exist yet; a present target is left as
// it is. Each target is written into a temporary folder beside it and renamed into place, never
// over anything. Returns the targets written. Throws ModelFormatError (platform/Safetensors.h)
// naming what the package lacks or what was expected, ModelWriteError when writing fails.
std::vector<std::filesystem::path> compilePackage(const std::filesystem::path& package,
                                                  const std::filesystem::path& outputDir);

} // namespace ClipCompiler
} // namespace quorrel
