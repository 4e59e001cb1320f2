#pragma once

#include <QHash>
#include <QImage>

#include <cstdint>
#include <mutex>

namespace quorrel {

// The 72-pixel thumbnails of the current sort, keyed by file id. Written by the application
// state on the main thread, read by the image provider on QML's image threads; shared through
// shared_ptr. Every call takes the one lock.
class ThumbnailStore {
public:
    void put(std::int64_t id, QImage image);
    // A null image when there is none.
    QImage get(std::int64_t id) const;
    bool contains(std::int64_t id) const;
    int count() const;
    void clear();

private:
    mutable std::mutex m_imagesLock; // guards m_images
    QHash<qint64, QImage> m_images;
};

} // namespace quorrel
