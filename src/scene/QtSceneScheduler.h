#pragma once

#include "scene/SceneScheduler.h"

#include <QObject>

namespace quorrel {

// Runs the scene's sleeping tasks on the event loop of `context`'s thread with millisecond
// timers, rounded up so that a task never runs early. Tasks still waiting when `context` goes
// are dropped.
class QtSceneScheduler final : public SceneScheduler {
public:
    explicit QtSceneScheduler(QObject* context) : m_context(context) {}
    void after(double seconds, std::function<void()> task) override;

private:
    QObject* m_context;
};

} // namespace quorrel
