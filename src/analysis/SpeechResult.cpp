#include "analysis/SpeechResult.h"

namespace quorrel {

Json::Ordered SpeechResult::toJson() const {
    Json::Ordered json = Json::Ordered::object();
    json["hasSpeech"] = hasSpeech;
    json["text"] = text;
    if (language)
        json["language"] = *language;
    json["rawText"] = rawText;
    json["noSpeechProbability"] = noSpeechProbability;
    json["avgLogProb"] = avgLogProb;
    if (speechFraction)
        json["speechFraction"] = *speechFraction;
    return json;
}

SpeechResult SpeechResult::fromJson(const Json::Value& json) {
    SpeechResult result;
    result.hasSpeech = Json::boolean(Json::require(json, "hasSpeech"), "hasSpeech");
    result.text = Json::string(Json::require(json, "text"), "text");
    if (const auto* language = Json::optional(json, "language"))
        result.language = Json::string(*language, "language");
    result.rawText = Json::string(Json::require(json, "rawText"), "rawText");
    result.noSpeechProbability =
        Json::number(Json::require(json, "noSpeechProbability"), "noSpeechProbability");
    result.avgLogProb = Json::number(Json::require(json, "avgLogProb"), "avgLogProb");
    if (const auto* fraction = Json::optional(json, "speechFraction"))
        result.speechFraction = Json::number(*fraction, "speechFraction");
    return result;
}

} // namespace quorrel
