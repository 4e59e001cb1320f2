#pragma once

#include "analysis/VisionLanguageModel.h"
#include "catalogue/Label.h"
#include "catalogue/VideoHints.h"
#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

class ClipMatcher;

// Asks a vision-language model for the label of a photo, a grid of photos or a video's frame
// strip, checks the reply, asks once more when it is unusable, and falls back to CLIP when the
// model still gives nothing usable. Holds its model and matcher for its life and nothing else:
// every member may be called from several threads at once (the model and the matcher must
// allow that too). Fails only with the model's error on the first call of an operation.
class Describer {
public:
    // Longest side in pixels of the picture handed to the model.
    static constexpr std::int64_t photoMaxSide = 336;
    static constexpr std::int64_t videoMaxSide = 672;
    // Side of one cell of a photo grid.
    static constexpr int sheetCell = 336;

    Describer(std::shared_ptr<const VisionLanguageModel> vlm,
              std::shared_ptr<const ClipMatcher> clip);

    const VisionLanguageModel& vlm() const { return *m_vlm; }
    const std::shared_ptr<const ClipMatcher>& clip() const { return m_clip; }

    // A photo's label among the eleven themes, or among the custom folders and Other when
    // there are any. Source vlm for a usable first reply, vlmRetry for a usable retry or a
    // category read from either reply, clip when neither reply names a category.
    Label describePhoto(const RgbaImage& image,
                        const std::vector<std::string>& customFolders) const;

    // A video's label from its frame strip and hints: B-roll without speech; with speech Talking
    // head when the model says so, else Voiceover.
    Label describeVideo(const RgbaImage& triptych, const VideoHints& hints) const;

    // Labels for several photos from one numbered grid, one per photo in order; a photo the
    // reply leaves out is described on its own (absent when that fails). Empty for no photos.
    std::vector<std::optional<Label>>
    describePhotoSheet(const std::vector<RgbaImage>& images) const;

private:
    std::shared_ptr<const VisionLanguageModel> m_vlm;
    std::shared_ptr<const ClipMatcher> m_clip;
};

} // namespace quorrel
