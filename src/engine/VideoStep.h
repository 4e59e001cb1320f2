#pragma once

#include "engine/Pass1Watch.h"
#include "engine/SortEnginePending.h"
#include "engine/StepAnalysers.h"
#include "platform/media/RgbaImage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The pass-1 analysis of one video: watched steps "video frames", "video sound" (when the clip
// has sound), then "clip" (with a CLIP matcher, a frame and the step not switched off: the
// middle frame is embedded once, for its words and the custom folders) and "vision". Decides
// talking head, voiceover or b-roll from faces and the share of speech (or a custom folder by
// CLIP), gives words from the classifier on the middle frame, video hints, the frame strip as
// JPEG, and times its stages on the StageClock. With `useTranscriber` and a transcriber the
// sound is transcribed instead of only checked for speech; with `useDescriber` and a describer
// the frame strip's label decides (the dispatcher sets neither). `pending.file` is the dispatcher's
// fresh file, filled in place; the whole of `pending` is written. Returns the thumbnail (at most
// 256 pixels on its longer side), absent without a frame. The step running at the end is left for
// the caller to close. The clip is read at `contents` (the file, or a descriptor held open for
// it); its words still come from its name. Never fails; runs on the calling thread.
std::optional<RgbaImage> analyzeVideo(SortEnginePending& pending,
                                      const std::filesystem::path& contents,
                                      const std::vector<std::string>& customFolders,
                                      Pass1Watch& watch, const StepAnalysers& analysers,
                                      bool useDescriber = false, bool useTranscriber = false);

} // namespace quorrel
