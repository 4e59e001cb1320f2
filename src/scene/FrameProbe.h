#pragma once

#include "scene/SceneClock.h"
#include "scene/SceneEngine.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// Measures the frame rate of each animated stage of the scene and writes one line per stage to
// the diagnostics log when a frame of another stage comes. The application keeps one for the
// whole process (`shared`). One thread (the main thread).
class FrameProbe {
public:
    using Log = std::function<void(std::string_view)>;

    // `log` defaults to the diagnostics log.
    explicit FrameProbe(const SceneClock& clock, Log log = {});

    // The process's probe, on the steady clock.
    static FrameProbe& shared();

    // One frame of `stage` with `tiles` tiles; returns the time it read.
    double record(SceneEngine::Stage stage, int tiles);

    // "scene: sorting 2.4 s · 60 fps · worst frame 18 ms · 160 tiles".
    static std::string line(SceneEngine::Stage stage, double seconds, int frames, double worst,
                            int tiles);

private:
    void flush();

    const SceneClock& m_clock;
    Log m_log;
    std::optional<SceneEngine::Stage> m_stage;
    double m_stageStart = 0;
    double m_lastFrame = 0;
    int m_frames = 0;
    double m_worst = 0;
    int m_tiles = 0;
};

} // namespace quorrel
