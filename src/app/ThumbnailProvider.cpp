/*
 * Answers image requests by splitting the id into a key and a query, fetching the stored thumbnail
 * or drawing the audio art, and then shaping it. A `side` in the query leads to a rounded square;
 * without one, a requested size only scales the thumbnail within its proportions. With neither,
 * the stored image is returned as it is.
 */
#include "app/ThumbnailProvider.h"

#include "app/AudioArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace quorrel {

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<const ThumbnailStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), m_store(std::move(store)) {}

QImage ThumbnailProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // "12?side=72&radius=8" splits into the key "12" and its query. Without a "?" the query is
    // empty and `side` becomes 0.
    const QString key = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    const double side = query.queryItemValue(QStringLiteral("side")).toDouble();
    const bool wanted = requestedSize.isValid() && !requestedSize.isEmpty();
    const int pixels =
        wanted ? std::max(requestedSize.width(), requestedSize.height()) : int(std::lround(side));
    // The radius is given in the units of `side`, so it grows with the pixels: side 72, radius 8
    // and a requested 144 by 144 give 144 pixels and a radius of 16.
    const double radius =
        side > 0 ? query.queryItemValue(QStringLiteral("radius")).toDouble() * pixels / side : 0;
    bool ok = false;
    // "art" is not a number, so `ok` stays false and the store isn't asked.
    const qint64 fileId = key.toLongLong(&ok);
    QImage image = ok ? m_store->get(fileId) : QImage();
    if (key == QLatin1String("art")) {
        image = AudioArt::draw(side > 0 ? pixels : 0, radius);
    } else if (!image.isNull() && side > 0) {
        image = roundedSquare(image, pixels, radius);
    } else if (!image.isNull() && wanted) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size)
        *size = image.size();
    return image;
}

QImage ThumbnailProvider::roundedSquare(const QImage& image, int pixels, double radius) {
    if (image.isNull() || pixels < 1)
        return {};
    QImage square(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    // The larger ratio covers the whole square. A 72 by 48 image for 144 pixels has ratios 2 and
    // 3, so it is drawn 216 by 144 from x = -36, losing 36 pixels on each side.
    const double scale = std::max(double(pixels) / image.width(), double(pixels) / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    // Half the side is the largest useful radius and already gives a circle; a negative one means
    // square corners.
    const double r = std::clamp(radius, 0.0, pixels / 2.0);
    corners.addRoundedRect(QRectF(0, 0, pixels, pixels), r, r);
    painter.setClipPath(corners);
    painter.drawImage(QRectF((pixels - drawn.width()) / 2, (pixels - drawn.height()) / 2,
                             drawn.width(), drawn.height()),
                      image);
    return square;
}

} // namespace quorrel
