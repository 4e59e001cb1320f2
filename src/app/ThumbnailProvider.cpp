#include "app/ThumbnailProvider.h"

namespace quorrel {

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<const ThumbnailStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), m_store(std::move(store)) {}

QImage ThumbnailProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    bool ok = false;
    const qint64 fileId = id.section(QLatin1Char('?'), 0, 0).toLongLong(&ok);
    QImage image = ok ? m_store->get(fileId) : QImage();
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace quorrel
