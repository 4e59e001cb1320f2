/*
 * Draws a short burst of glyphs from ready-made pictures, with position, size and opacity all
 * worked out from one age. The setters store a value and ask for a repaint; updatePaintNode() then
 * builds the nodes on the first visible frame, only moves and fades them on later ones, and drops
 * them when the burst is over. The pictures are kept for the whole process behind a mutex, so
 * later bursts at the same pixel ratio reuse them.
 */
#include "scene/DoneSparkles.h"

#include "kit/Palette.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace quorrel {

namespace {

constexpr int sparkles = 6;
constexpr double flight = 18;
const QString glyph = QStringLiteral("\u2726");

// The glyph at its 10 pixels in the application's font, as a Text without a font of its own
// would show it.
QFont glyphFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    return font;
}

// The glyph's box, in points, measured once.
QSizeF glyphBox() {
    static const QSizeF box = [] {
        const QFontMetricsF metrics(glyphFont());
        return QSizeF(metrics.horizontalAdvance(glyph), metrics.height());
    }();
    return box;
}

// The glyph's box drawn in a colour at a pixel ratio, made once per ratio. Any thread.
const QImage& glyphPicture(bool pink, double ratio) {
    static std::mutex mutex;
    static std::map<double, std::array<QImage, 2>> made;
    const std::lock_guard lock(mutex);
    std::array<QImage, 2>& pictures = made[ratio];
    QImage& picture = pictures[pink ? 0 : 1];
    if (picture.isNull()) {
        const QFont font = glyphFont();
        const QFontMetricsF metrics(font);
        const QSizeF box = glyphBox();
        // Rounded up so that no edge is cut off: a width of 8.3 points at ratio 1.5 is 12.45, so
        // 13 pixels. At least 1, as an image without size is null and would be made again on each
        // call.
        picture = QImage(std::max(1, static_cast<int>(std::ceil(box.width() * ratio))),
                         std::max(1, static_cast<int>(std::ceil(box.height() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the painter works in points and the font keeps its size at
        // any ratio.
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(pink ? Palette::pink : QColor::fromRgb(0xC9B6FF));
        // The point given is the baseline's, so the ascent puts the top of the text at the top of
        // the picture.
        painter.drawText(QPointF(0, metrics.ascent()), glyph);
    }
    return picture;
}

// The burst's nodes: the fade over the six sparkles.
class BurstNode : public QSGOpacityNode {
public:
    std::array<QSGImageNode*, sparkles> sparkle{};
};

} // namespace

DoneSparkles::DoneSparkles(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void DoneSparkles::setAge(double age) {
    if (age == m_age)
        return;
    // Taken before the age changes, so that the step out of the burst, as from 0.88 to 0.91, still
    // repaints once and removes the nodes. From 2 to 3 nothing is repainted.
    const bool showed = shows();
    m_age = age;
    if (showed || shows())
        update();
    emit ageChanged();
}

void DoneSparkles::setMarkSize(double size) {
    if (size == m_markSize)
        return;
    m_markSize = size;
    update();
    emit markSizeChanged();
}

// For index 0 at 0.45 s on a 14-point mark, p is 0.5 and the distance 9, so the centre is about
// (15.6, 9.7) and the scale 0.85.
DoneSparkles::Sparkle DoneSparkles::sparkleAt(int index, double age, double markSize) {
    const double p = std::max(0.0, age / duration);
    const double angle = index / double(sparkles) * 2 * std::numbers::pi + 0.3;
    // Never quite at the middle, as the sparkles start as specks at the mark.
    const double out = flight * std::max(0.01, p);
    return {{markSize / 2 + out * std::cos(angle), markSize / 2 + out * std::sin(angle)},
            (7 + 3 * (1 - p)) / 10};
}

double DoneSparkles::opacityAt(double age) {
    return std::clamp(1 - age / duration, 0.0, 1.0);
}

QSGNode* DoneSparkles::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    if (!shows() || !w) {
        // Deleting the root frees the six image nodes below it, and they free their textures.
        delete old;
        return nullptr;
    }
    auto* node = static_cast<BurstNode*>(old);
    if (!node) {
        node = new BurstNode;
        // Read only when the nodes are made, so a burst keeps its pictures to its end.
        const double ratio = w->effectiveDevicePixelRatio();
        for (int i = 0; i < sparkles; ++i) {
            QSGImageNode* image = w->createImageNode();
            image->setTexture(w->createTextureFromImage(glyphPicture(i % 2 == 0, ratio)));
            image->setOwnsTexture(true);
            image->setFiltering(QSGTexture::Linear);
            node->appendChildNode(image);
            node->sparkle[i] = image;
        }
    }
    node->setOpacity(opacityAt(m_age));
    const QSizeF box = glyphBox();
    for (int i = 0; i < sparkles; ++i) {
        const Sparkle at = sparkleAt(i, m_age, m_markSize);
        const QSizeF size = box * at.scale;
        // The rectangle is placed by its corner, so half the scaled size is taken off to keep the
        // glyph centred as it shrinks.
        node->sparkle[i]->setRect(
            QRectF(at.center - QPointF(size.width(), size.height()) / 2, size));
    }
    return node;
}

} // namespace quorrel
