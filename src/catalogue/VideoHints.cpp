#include "catalogue/VideoHints.h"

#include <cmath>

namespace quorrel {

double VideoHints::finiteShare(double share) {
    return std::isfinite(share) ? share : 0.0;
}

Json::Value VideoHints::toJson() const {
    Json::Value json = Json::Value::object();
    json["hasSpeech"] = hasSpeech;
    json["transcript"] = transcript;
    if (language)
        json["language"] = *language;
    json["framesWithFace"] = framesWithFace;
    json["largestFace"] = finiteShare(largestFace);
    json["screenText"] = screenText;
    return json;
}

VideoHints VideoHints::fromJson(const Json::Value& json) {
    Json::object(json, "hints");
    VideoHints hints;
    hints.hasSpeech = Json::boolean(Json::require(json, "hasSpeech"), "hasSpeech");
    hints.transcript = Json::string(Json::require(json, "transcript"), "transcript");
    if (const auto* value = Json::optional(json, "language"))
        hints.language = Json::string(*value, "language");
    hints.framesWithFace = Json::integer(Json::require(json, "framesWithFace"), "framesWithFace");
    hints.largestFace = Json::number(Json::require(json, "largestFace"), "largestFace");
    hints.screenText = Json::string(Json::require(json, "screenText"), "screenText");
    return hints;
}

} // namespace quorrel
