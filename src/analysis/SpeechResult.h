#pragma once

#include "catalogue/Json.h"

#include <optional>
#include <string>

namespace quorrel {

// What the speech steps found in a sound track: the speech verdict, the transcript (empty unless
// a transcriber ran) and its confidence figures, and the share of speech windows. A plain value.
struct SpeechResult {
    bool hasSpeech = false;
    std::string text;                    // rawText when hasSpeech, else empty
    std::optional<std::string> language; // language code reported by the transcriber
    std::string rawText;                 // transcript as recognised, control tokens removed
    double noSpeechProbability = 1.0;
    double avgLogProb = -9.0;
    std::optional<double> speechFraction; // absent when it could not be measured

    bool operator==(const SpeechResult&) const = default;

    // Keys in field order; "language" and "speechFraction" are left out when absent.
    Json::Ordered toJson() const;
    // Strict: every key but "language" and "speechFraction" is required. Throws DecodingError.
    static SpeechResult fromJson(const Json::Value& json);
};

} // namespace quorrel
