#pragma once

#include <QString>

namespace quorrel::RenderLoop {

// Whether an OpenGL renderer's name (GL_RENDERER) is one of Mesa's software rasterisers, the
// path of every machine without a GPU driver.
bool isSoftwareRenderer(const QString& renderer);

// Chooses Qt Quick's render loop before the first window is made. On software OpenGL every
// window renders on the main thread: with a render thread per window, the settings window's
// frame and the main window's in the same instant crashed Mesa's software driver now and then
// (New Shoot with the settings window open). A QSG_RENDER_LOOP the user set stays. Needs the
// application object; main thread.
void choose();

} // namespace quorrel::RenderLoop
