/*
 * Paints either an opaque white ground with three glows or, in target mode, one glow with nothing
 * beneath it. Switching modes also switches opaque painting, since the single glow leaves pixels
 * see-through.
 */
#include "scene/SceneBackdrop.h"

#include "kit/Palette.h"

#include <QPainter>
#include <QRadialGradient>

namespace quorrel {

namespace {

// A glow of `color` at `opacity` fading to transparent white at `radius` around `center`.
void glow(QPainter* painter, const QRectF& rect, QPointF center, double radius, QColor color,
          double opacity) {
    QRadialGradient gradient(center, radius);
    color.setAlphaF(float(opacity));
    gradient.setColorAt(0, color);
    // Past `radius` the gradient's default pad spread repeats this clear end, so filling the whole
    // rect adds nothing there.
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter->fillRect(rect, gradient);
}

} // namespace

SceneBackdrop::SceneBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // The background covers every pixel: drawn without blending, under everything.
    setOpaquePainting(true);
}

void SceneBackdrop::setTargetGlow(bool on) {
    if (m_targetGlow == on)
        return;
    m_targetGlow = on;
    setOpaquePainting(!on);
    update();
    emit targetGlowChanged();
}

void SceneBackdrop::paint(QPainter* painter) {
    const QRectF rect(0, 0, width(), height());
    // Centres are fractions of the item's size while the radii stay fixed, so resizing moves the
    // glows without scaling them.
    const auto at = [&](double fx, double fy) {
        return QPointF(fx * width(), fy * height());
    };
    if (m_targetGlow) {
        glow(painter, rect, at(0.5, 0.5), 520, Palette::pinkLight, 0.7);
        return;
    }
    painter->fillRect(rect, Qt::white);
    glow(painter, rect, at(0.3, 0.2), 900, Palette::paperPink, 1);
    glow(painter, rect, at(0.95, 0.95), 560, Palette::lilac, 1);
    glow(painter, rect, at(0.5, 0.55), 420, Palette::blush, 0.55);
}

} // namespace quorrel
