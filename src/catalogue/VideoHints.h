#pragma once

#include "catalogue/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorrel {

// Facts measured on one video clip, kept with its sorted file in the run record. A plain value.
struct VideoHints {
    bool hasSpeech = false;
    std::string transcript;              // empty when none
    std::optional<std::string> language; // the transcript's language
    std::int64_t framesWithFace = 0;
    double largestFace = 0; // the largest face box as a share of the frame area
    std::string screenText;

    // Compares `largestFace` as a double: two NaN values are unequal.
    bool operator==(const VideoHints&) const = default;

    // A measured share as it may be stored: a value that is not finite (a failed measurement)
    // becomes 0, since JSON cannot hold it. Producers store their shares through this.
    static double finiteShare(double share);

    // Keys "hasSpeech", "transcript", "language" (left out when absent), "framesWithFace",
    // "largestFace", "screenText". A non-finite `largestFace` is written as 0, so the record
    // always reads back.
    Json::Value toJson() const;
    // Strict: "language" may be missing or null, every other key is required with its exact type
    // ("framesWithFace" an integer). Throws DecodingError.
    static VideoHints fromJson(const Json::Value& json);
};

} // namespace quorrel
