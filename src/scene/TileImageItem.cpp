/*
 * Keeps one QImage and paints it through a scene graph image node whose texture is built at the
 * item's size in device pixels. A new picture, a resize or a new pixel ratio marks the texture
 * stale and asks for a repaint. The paint step then replaces the node, or just refreshes its
 * rectangle.
 */
#include "scene/TileImageItem.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>

namespace quorrel {

TileImageItem::TileImageItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void TileImageItem::setImage(const QVariant& image) {
    const QImage next = image.value<QImage>();
    // Copies of a QImage share their cache key until one is modified, so setting the same picture
    // again keeps the texture.
    if (next.cacheKey() == m_image.cacheKey() && next.isNull() == m_image.isNull())
        return;
    m_image = next;
    m_stale = true;
    update();
    emit imageChanged();
}

void TileImageItem::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size()) {
        m_stale = true;
        update();
    }
}

void TileImageItem::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemDevicePixelRatioHasChanged) {
        m_stale = true;
        update();
    }
    QQuickItem::itemChange(change, value);
}

QSGNode* TileImageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    // Once the node is gone, the next paint that can draw rebuilds through `!node`, even if
    // m_stale is false.
    if (m_image.isNull() || width() <= 0 || height() <= 0 || !w) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_stale || !node) {
        // A new node owns the new texture; the old node takes its texture with it.
        delete node;
        const double ratio = w->effectiveDevicePixelRatio();
        // Rounded up: 10.5 wide at ratio 1.5 is 15.75, so 16 pixels.
        const QSize pixels(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                           std::max(1, static_cast<int>(std::ceil(height() * ratio))));
        const QImage scaled =
            m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        node = w->createImageNode();
        node->setTexture(w->createTextureFromImage(scaled));
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_stale = false;
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace quorrel
