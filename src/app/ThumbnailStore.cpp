/*
 * Keeps thumbnails in a hash that is touched only under one mutex, and hands them out as QImage
 * values, so a reader's image outlives a later `clear`.
 */
#include "app/ThumbnailStore.h"

namespace quorrel {

void ThumbnailStore::put(std::int64_t id, QImage image) {
    std::lock_guard lock(m_imagesLock);
    m_images.insert(id, std::move(image));
}

QImage ThumbnailStore::get(std::int64_t id) const {
    std::lock_guard lock(m_imagesLock);
    // A missing id gives a default image and, unlike operator[], adds no entry.
    return m_images.value(id);
}

bool ThumbnailStore::contains(std::int64_t id) const {
    std::lock_guard lock(m_imagesLock);
    return m_images.contains(id);
}

int ThumbnailStore::count() const {
    std::lock_guard lock(m_imagesLock);
    return static_cast<int>(m_images.size());
}

void ThumbnailStore::clear() {
    std::lock_guard lock(m_imagesLock);
    m_images.clear();
}

} // namespace quorrel
