#pragma once

#include <functional>

namespace quorrel {

// Where the scene's sleeping tasks wait: `after` runs the task once on the scene's thread, no
// earlier than `seconds` from now (a negative delay counts as 0). The application schedules on
// its event loop; tests run the tasks when they move their fake clock.
class SceneScheduler {
public:
    virtual ~SceneScheduler() = default;
    virtual void after(double seconds, std::function<void()> task) = 0;
};

} // namespace quorrel
