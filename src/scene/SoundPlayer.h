#pragma once

#include <string_view>

namespace quorrel {

// Plays a named system sound at a volume of 0..1 and returns at once. A sound that is missing,
// or no sound service at all, plays nothing. Called on the scene's thread.
class SoundPlayer {
public:
    // The short landing sound and the sound of a finished sort.
    static constexpr std::string_view pop = "Pop";
    static constexpr std::string_view glass = "Glass";

    virtual ~SoundPlayer() = default;
    virtual void play(std::string_view name, double volume) = 0;
};

} // namespace quorrel
