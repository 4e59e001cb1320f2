#pragma once

#include "catalogue/MediaItem.h"
#include "engine/Pass1Watch.h"
#include "engine/StepAnalysers.h"
#include "organizer/SortedFile.h"
#include "platform/media/RgbaImage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The pass-1 analysis of one photo: watched steps "decode", then "text" for a screenshot, or
// "clip" (with a CLIP matcher, unless switched off) and "vision" for any other decoded photo.
// A screenshot goes to Screenshots with words from its on-screen text; another photo gets its
// theme from CLIP (or, without an embedding, from the built-in classifier), its custom folder
// from CLIP only, and its words from the classifier. With `useDescriber` (the dispatcher never
// sets it) and a describer among the analysers, a decoded photo takes the describer's label
// first, falling back to the above when the describer fails. Fills `file` (the dispatcher's fresh
// file) in place and returns the event thumbnail (at most 256 pixels on its longer side), absent
// when the photo was not read. The picture is read at `contents` (the file, or a descriptor held
// open for it); its words still come from `item`'s name. The step running at the end is left for
// the caller to close. Never fails; runs on the calling thread.
std::optional<RgbaImage> analyzePhoto(SortedFile& file, const MediaItem& item,
                                      const std::filesystem::path& contents,
                                      const std::vector<std::string>& customFolders,
                                      Pass1Watch& watch, const StepAnalysers& analysers,
                                      bool useDescriber = false);

} // namespace quorrel
