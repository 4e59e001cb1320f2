#pragma once

#include "app/ThumbnailStore.h"

#include <QQuickImageProvider>

#include <memory>

namespace quorrel {

// Serves "image://thumbs/<file id>" from the thumbnails of the current sort. An id without a
// thumbnail (audio, documents, or one not analysed yet) gives a null image.
//
// "image://thumbs/<file id>?side=S&radius=R" gives the thumbnail cut to fill a square of S
// points (or of the requested size, which may be S times the screen's pixel ratio) whose
// corners are rounded by R points and transparent outside: the rounded clip is made once here,
// so the views draw a plain picture with every scene-graph backend. "image://thumbs/art?side=S&
// radius=R" is the drawn AudioArt of that size and rounding.
class ThumbnailProvider : public QQuickImageProvider {
public:
    static constexpr const char* name = "thumbs";

    explicit ThumbnailProvider(std::shared_ptr<const ThumbnailStore> store);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // `image` scaled to fill a square of `pixels` (cut evenly on its longer side), its corners
    // rounded by `radius` pixels with antialiased edges. A null image or size gives a null image.
    static QImage roundedSquare(const QImage& image, int pixels, double radius);

private:
    std::shared_ptr<const ThumbnailStore> m_store;
};

} // namespace quorrel
