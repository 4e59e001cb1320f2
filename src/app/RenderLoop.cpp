/*
 * Asks the OpenGL driver for its renderer's name through a short-lived context and, for a software
 * one, sets the environment variable from which Qt Quick picks its render loop.
 */
#include "app/RenderLoop.h"

#include "catalogue/Diag.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace quorrel::RenderLoop {
namespace {

// The renderer's name of a context made for the question, empty when none can be made.
QString openGlRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    // Needs the current context and may give null. The text is copied into a QString before the
    // context is released.
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    QString renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

bool isSoftwareRenderer(const QString& renderer) {
    // Matches part of the name in any case, so "llvmpipe (LLVM, 256 bits)" counts. An empty name
    // matches nothing, which leaves the choice to Qt when no context can be made.
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.contains(QLatin1String(software), Qt::CaseInsensitive))
            return true;
    return false;
}

void choose() {
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return;
    const QString renderer = openGlRenderer();
    if (!isSoftwareRenderer(renderer))
        return;
    qputenv("QSG_RENDER_LOOP", "basic");
    Diag::log("window: software OpenGL (" + renderer.toStdString() +
              "), every window renders on the main thread");
}

} // namespace quorrel::RenderLoop
