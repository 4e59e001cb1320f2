#pragma once

#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorrel {

// A vision-language model: given a prompt and a picture, it answers in text. No model ships
// with this build; the describer reaches one only through this interface.
//
// A model may serve several describer calls at once: `name` and `generate` must be callable
// from several threads at the same time.
class VisionLanguageModel {
public:
    virtual ~VisionLanguageModel() = default;

    // The model's name, as the run record stores it.
    virtual std::string name() const = 0;

    // The reply to the prompt about the picture, scaled to at most `maxSide` pixels on its
    // longer side; `limit` caps the reply's length in the model's own units (absent: the
    // model's default). Throws an Error when the model fails.
    virtual std::string generate(const std::string& prompt, const RgbaImage& image,
                                 std::int64_t maxSide, std::optional<std::int64_t> limit) const = 0;

    // The same without a limit.
    std::string generate(const std::string& prompt, const RgbaImage& image,
                         std::int64_t maxSide) const {
        return generate(prompt, image, maxSide, std::nullopt);
    }
};

} // namespace quorrel
