/*
 * Looks the icon up once for each new path and renders it at the window's pixel ratio on every
 * paint.
 */
#include "app/FileIcon.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace quorrel {

FileIcon::FileIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void FileIcon::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The type's generic icon is the fallback.
    m_icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    // Sent after the icon is set, because `available` notifies through the same signal.
    emit pathChanged();
    update();
}

void FileIcon::paint(QPainter* painter) {
    if (m_icon.isNull())
        return;
    const QRectF box = boundingRect();
    const qreal ratio = window() ? window()->devicePixelRatio() : 1.0;
    // At a ratio of 2, a 32 by 32 item asks for 64 by 64 pixels.
    const int side = int(std::min(box.width(), box.height()) * ratio);
    const QPixmap pixmap = m_icon.pixmap(QSize(side, side));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(box, pixmap, QRectF(pixmap.rect()));
}

} // namespace quorrel
