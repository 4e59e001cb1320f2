#pragma once

#include "catalogue/Category.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoHints.h"
#include "catalogue/VideoType.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorrel::Categorizer {

// The fixed rules that decide a category from measured facts, without a model. Pure functions,
// callable from any thread; the word and phrase sets are built once on first use (thread-safe)
// and never destroyed.

// The least share of speech windows that makes a sound track speech.
inline constexpr double speechFractionThreshold = 0.25;

// Keyword sets of `photoTheme`: exact lower-case texts.
const std::unordered_set<std::string>& animalWords();
const std::unordered_set<std::string>& hobbyWords();
const std::unordered_set<std::string>& foodWords();
// Transcripts that never count as speech (compared lower-cased and trimmed, NFC).
const std::unordered_set<std::string>& nonSpeechPhrases();

// The video type pass 1 may decide without a model: absent without speech or with fewer than 3
// transcript words; talking head with at least 3 face frames and a largest face of at least 0.04;
// voiceover with no face frame; otherwise absent.
std::optional<VideoType> confidentSpeechType(const VideoHints& hints);

// The video type when no model answer is available.
VideoType fallbackVideoType(const VideoHints& hints);

// A model's video type, overruled where the facts contradict it.
VideoType videoType(VideoType model, const VideoHints& hints);

// Sounds below 10 seconds, Music from 10 seconds. A duration that is not finite (infinite or not
// a number: an unknown length) gives Sounds, as the audio step decides.
Category audioCategory(double duration);

// Whether a transcript is real speech rather than silence, music or a filler phrase.
bool isSpeech(std::string_view text, double noSpeechProbability, double avgLogProb,
              std::optional<double> speechFraction);

// A describer's theme, overruled by its label words (animals → nature, hobby objects → hobby,
// food and drink → food) and kept only when CLIP ranks it among its first three.
Theme photoTheme(Theme model, const std::vector<std::string>& words,
                 const std::vector<Theme>& clipRanking);

} // namespace quorrel::Categorizer
