#include "analysis/SpeechToTextEngine.h"

namespace quorrel {

std::unique_ptr<SpeechToTextEngine>
makeSpeechToTextEngine(const SpeechToTextEngine::Configuration& configuration) {
    (void)configuration;
    throw NoSpeechToTextEngine();
}

} // namespace quorrel
