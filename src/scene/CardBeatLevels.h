#pragma once

#include "scene/SceneEngine.h"

#include <optional>

namespace quorrel {

// What a category card shows of its beats at one moment: how far its folder is open (glow), its
// end-wave wobble (a scale offset) and pink flash, and the "+n" bubble of the latest landing.
// Plain numbers from the card's beat and the frame time; with `still` (reduce motion) all are
// at rest and there is no bubble.
struct CardBeatLevels {
    struct PlusBubble {
        int n = 0;
        double t = 0; // 0 when it appears, 1 when it is gone
    };

    double glow = 0;
    double wobble = 0;
    double flash = 0;
    std::optional<PlusBubble> bubble;
    // Seconds since the card was marked complete (9 under reduce motion: the mark at rest).
    std::optional<double> doneAge;

    static CardBeatLevels at(const SceneEngine::CardBeat& beat, double now, bool still);

    // The completion mark's scale and its sparkles' progress (0 to 1; none past 1).
    static double doneMarkScale(double age);
};

} // namespace quorrel
