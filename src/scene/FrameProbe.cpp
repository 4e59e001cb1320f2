/*
 * Times frames stage by stage: `record` gathers the frame count, the longest gap and the latest
 * tile count, and the first frame of a different stage flushes the finished one as a log line
 * before the counters start over.
 */
#include "scene/FrameProbe.h"

#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"

#include <algorithm>

namespace quorrel {

FrameProbe::FrameProbe(const SceneClock& clock, Log log)
    : m_clock(clock),
      m_log(log ? std::move(log) : Log([](std::string_view message) { Diag::log(message); })) {}

FrameProbe& FrameProbe::shared() {
    static const SteadySceneClock clock;
    static FrameProbe probe(clock);
    return probe;
}

std::string FrameProbe::line(SceneEngine::Stage stage, double seconds, int frames, double worst,
                             int tiles) {
    // One frame is taken off because n frames span n - 1 gaps: 3 frames over 0.05 s read 40 fps.
    // The floor of 0.001 s prevents a division by zero.
    return "scene: " + std::string(SceneEngine::name(stage)) + " " + LogFormat::fixed(seconds, 1) +
           " s · " + LogFormat::fixed((frames - 1) / std::max(seconds, 0.001), 0) +
           " fps · worst frame " + LogFormat::fixed(worst * 1000, 0) + " ms · " +
           std::to_string(tiles) + " tiles";
}

double FrameProbe::record(SceneEngine::Stage stage, int tiles) {
    const double now = m_clock.now();
    if (m_stage && *m_stage == stage) {
        if (m_frames > 0)
            m_worst = std::max(m_worst, now - m_lastFrame);
    } else {
        flush();
        m_stage = stage;
        m_stageStart = now;
        m_frames = 0;
        m_worst = 0;
    }
    m_frames += 1;
    m_lastFrame = now;
    m_tiles = tiles;
    return now;
}

void FrameProbe::flush() {
    using Stage = SceneEngine::Stage;
    // A single frame has no gap to measure, and idle and done are not reported.
    if (!m_stage || *m_stage == Stage::idle || *m_stage == Stage::done || m_frames < 2)
        return;
    m_log(line(*m_stage, m_lastFrame - m_stageStart, m_frames, m_worst, m_tiles));
}

} // namespace quorrel
