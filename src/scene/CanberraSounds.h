#pragma once

#include "scene/SoundPlayer.h"

#include <string_view>

struct ca_context;

namespace quorrel {

// Named system sounds through libcanberra and the freedesktop sound theme. The context is made
// on the first sound; a missing sound, a missing theme or no sound server plays nothing and
// says nothing. One thread (the main thread).
class CanberraSounds final : public SoundPlayer {
public:
    CanberraSounds() = default;
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void play(std::string_view name, double volume) override;

    // The theme's event for a sound name: "Pop" is "message", "Glass" is "complete"; empty for
    // any other name.
    static std::string_view eventFor(std::string_view name);
    // Volume 0..1 as canberra's decibels ("-12.04"); silence is -100 dB.
    static std::string decibels(double volume);

private:
    ca_context* m_context = nullptr;
    bool m_failed = false;
};

} // namespace quorrel
