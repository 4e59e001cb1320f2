#pragma once

#include "app/ThumbnailStore.h"

#include <QQuickImageProvider>

#include <memory>

namespace quorrel {

// Serves "image://thumbs/<file id>" from the thumbnails of the current sort. An id without a
// thumbnail (audio, documents, or one not analysed yet) gives a null image.
class ThumbnailProvider : public QQuickImageProvider {
public:
    static constexpr const char* name = "thumbs";

    explicit ThumbnailProvider(std::shared_ptr<const ThumbnailStore> store);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::shared_ptr<const ThumbnailStore> m_store;
};

} // namespace quorrel
