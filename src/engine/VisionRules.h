#pragma once

#include "analysis/ImageClassifier.h"
#include "catalogue/Theme.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorrel::VisionRules {

// How the built-in classifier's observations become a photo theme and descriptive words. Pure
// functions, callable from any thread; the keyword table is built once on first use
// (thread-safe) and never destroyed. Scores and thresholds are 32-bit floats, compared as such.

using Observation = ImageClassifier::Observation;

// A theme needs a score above this.
inline constexpr float themeThreshold = 0.15f;
// An observation gives words when its confidence is above this.
inline constexpr float wordThreshold = 0.25f;

// The lower-case words that point to each theme; ten themes, Other has none. 208 words, none in
// two themes.
const std::map<Theme, std::set<std::string>>& visionKeywords();

// Every theme that shares a word with an observation's identifier (split at "_") gains its
// confidence once (Selfies half of it); the best score above `themeThreshold` wins (ties to the
// earlier theme in the taxonomy order), else Other.
Theme themeFromVision(const std::vector<Observation>& observations);

// The identifiers of the first four observations above `wordThreshold`, "_" read as a blank,
// folded into slug words; at most five words.
std::vector<std::string> visionWords(const std::vector<Observation>& observations);

} // namespace quorrel::VisionRules
