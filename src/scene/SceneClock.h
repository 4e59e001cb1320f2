#pragma once

#include <chrono>

namespace quorrel {

// The scene's time source: monotonic seconds, shared by the engine and its frame loop. The
// application reads the steady clock; tests move a fake one by hand.
class SceneClock {
public:
    virtual ~SceneClock() = default;
    virtual double now() const = 0;
};

// Seconds of std::chrono::steady_clock.
class SteadySceneClock final : public SceneClock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace quorrel
