/*
 * Queues one pool job per item and posts each finished picture to the context's thread through a
 * queued call. Loader and jobs share two atomics: the generation decides whether a queued job
 * still starts its work, and the closing flag holds back results during destruction. The icon map
 * is filled before the jobs are queued and is then read by them without a lock.
 */
#include "scene/TilePictureLoader.h"

#include "scene/TileImage.h"

#include <QMetaObject>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

namespace quorrel {

namespace {

// Pool threads yield to the main thread and to the sort's own work.
void lowerThisThread() {
    // Remembered per thread, so a pool thread that is reused makes the system call once.
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

} // namespace

TilePictureLoader::TilePictureLoader(QObject* context, Deliver deliver, Maker maker)
    : m_context(context), m_deliver(std::move(deliver)), m_maker(std::move(maker)) {
    m_pool.setMaxThreadCount(4);
    m_pool.setThreadPriority(QThread::LowPriority);
}

TilePictureLoader::~TilePictureLoader() {
    // Set before the wait so that running jobs stop at their next check. The wait itself is needed
    // because jobs reach m_maker through `this`.
    m_shared->closing = true;
    m_pool.clear();
    m_pool.waitForDone();
}

void TilePictureLoader::cancel() {
    m_shared->generation = 0;
    m_pool.clear();
}

void TilePictureLoader::waitForDone() {
    m_pool.waitForDone();
}

void TilePictureLoader::load(std::uint64_t generation, std::vector<MediaItem> items, int side) {
    m_pool.clear();
    // Catches jobs that a thread had already taken when the queue was cleared but that have not
    // yet compared generations.
    m_shared->generation = generation;
    auto icons = std::make_shared<const TilePictures::Icons>(TilePictures::themeIcons(items, side));
    for (MediaItem& item : items) {
        m_pool.start([this, shared = m_shared, icons, generation, side, item = std::move(item)] {
            if (shared->closing || shared->generation != generation)
                return;
            lowerThisThread();
            TilePictures::Picture picture = m_maker(item, side, 0.3, *icons);
            if (picture.image.isNull() && item.kind == MediaKind::video) {
                QThread::msleep(retryMilliseconds);
                if (shared->closing)
                    return;
                picture = m_maker(item, side, 0, *icons);
            }
            if (picture.image.isNull() || shared->closing)
                return;
            auto image = std::make_shared<TileImage>(TileImage{std::move(picture.image)});
            const std::int64_t fileID = item.id;
            const bool final = picture.final;
            QMetaObject::invokeMethod(
                m_context.data(),
                [context = m_context, deliver = m_deliver, generation, fileID, image, final] {
                    if (context)
                        deliver(generation, fileID, image, final);
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace quorrel
