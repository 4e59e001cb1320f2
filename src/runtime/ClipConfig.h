#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrel {

// The shape of one CLIP tower (the ViT image tower or the causal text tower), read from a
// Hugging Face "config.json" and kept in every compiled model. `layout` is the one place that
// says how a compiled model's weights lie in its "weights.bin": the compiler writes them in
// that order and the runtime maps them in that order.
struct ClipTowerConfig {
    enum class Kind { image, text };
    enum class Activation { quickGelu, gelu };

    Kind kind = Kind::image;
    int hidden = 0;
    int intermediate = 0;
    int heads = 0;
    int layers = 0;
    int projection = 0;
    Activation activation = Activation::quickGelu;
    float layerNormEps = 1e-5f;
    // Image tower.
    int imageSize = 0;
    int patchSize = 0;
    int channels = 3;
    std::array<float, 3> mean{};
    std::array<float, 3> deviation{};
    // Text tower.
    int vocabulary = 0;
    int positions = 0; // the context length
    // The pooled position is the first id equal to `endToken`, or, when `endToken` is 2 (the
    // convention of the original checkpoints), the position of the highest id.
    std::int64_t endToken = 2;

    int tokens() const; // sequence length: patches + class token, or the context length
    int headSize() const { return heads ? hidden / heads : 0; }

    // One weight block: its name and its number of floats.
    struct Slot {
        std::string name;
        std::size_t count = 0;
        std::size_t offset = 0; // in floats, a multiple of `alignment`
    };
    static constexpr std::size_t alignment = 16; // floats: 64 bytes
    std::vector<Slot> layout() const;
    std::size_t weightCount() const; // floats in "weights.bin"

    // The compiled model's own description (kept in its "model.json").
    nlohmann::json toJson() const;
    // Strict: every key present with its type, every size within bounds. Throws
    // ModelFormatError naming the key.
    static ClipTowerConfig fromJson(const nlohmann::json& json);
    // Throws ModelFormatError when a size is out of bounds or inconsistent.
    void validate() const;

    bool operator==(const ClipTowerConfig&) const = default;
};

// Both towers of a Hugging Face CLIP checkpoint. `preprocessor` is the parsed
// "preprocessor_config.json" when the package has one (mean and deviation come from it; CLIP's
// published values otherwise). Missing keys take the Hugging Face defaults of a CLIP config.
struct ClipConfig {
    ClipTowerConfig image;
    ClipTowerConfig text;

    static ClipConfig fromHuggingFace(const nlohmann::json& config,
                                      const nlohmann::json* preprocessor);
};

} // namespace quorrel
