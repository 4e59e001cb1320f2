#include "scene/CardBeatLevels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorrel {

CardBeatLevels CardBeatLevels::at(const SceneEngine::CardBeat& beat, double now, bool still) {
    CardBeatLevels levels;
    if (beat.done)
        levels.doneAge = still ? 9.0 : now - *beat.done;
    if (still)
        return levels;

    // The folder opens over the last quarter second before a landing and stays open for 0.45 s
    // after one, closing over the next 0.3 s. A landing at `now` counts as the latest.
    const auto next = std::upper_bound(beat.lands.begin(), beat.lands.end(), now);
    double approach = 0;
    if (next != beat.lands.end())
        approach = std::clamp(1 - 4 * (*next - now), 0.0, 1.0);
    double afterglow = 0;
    if (next != beat.lands.begin())
        afterglow = std::clamp(1 + (0.45 - (now - *std::prev(next))) / 0.3, 0.0, 1.0);
    levels.glow = std::max(approach, afterglow);

    const auto bounce = std::upper_bound(beat.bounces.begin(), beat.bounces.end(), now);
    if (bounce != beat.bounces.begin()) {
        const double a = now - *std::prev(bounce);
        if (a < 0.6)
            levels.wobble = 0.018 * std::exp(-7 * a) * std::sin(2 * std::numbers::pi * a / 0.3);
        if (a < 0.7)
            levels.flash = 0.9 * std::exp(-5 * a);
    }

    for (auto it = beat.plus.rbegin(); it != beat.plus.rend(); ++it) {
        if (it->at <= now && now - it->at < 0.9) {
            levels.bubble = PlusBubble{it->n, (now - it->at) / 0.9};
            break;
        }
    }
    return levels;
}

double CardBeatLevels::doneMarkScale(double age) {
    const double pop =
        age < 0.5 ? 1 + 0.35 * std::exp(-8 * age) * std::sin(2 * std::numbers::pi * age / 0.35)
                  : 1.0;
    return std::clamp(age / 0.12, 0.0, 1.0) * pop;
}

} // namespace quorrel
