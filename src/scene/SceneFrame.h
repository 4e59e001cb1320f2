#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

namespace quorrel {

// What the scene's drawing reads every frame: the engine, the layout the frame was made with
// and the frame's time. The object that runs the frames implements it and announces each
// frame with a `frameAdvanced()` signal.
class SceneFrame {
public:
    virtual ~SceneFrame() = default;
    virtual const SceneEngine& engine() const = 0;
    virtual const SceneLayout& layout() const = 0;
    virtual double frameTime() const = 0;
};

} // namespace quorrel
