#include "app/MainThreadRelay.h"

#include <QMetaObject>

namespace quorrel {

void MainThreadRelay::post(std::function<void()> work) {
    std::lock_guard lock(m_targetLock);
    if (!m_target)
        return;
    // Queued calls to one receiver keep their order; a call still queued when the receiver is
    // destroyed is discarded by Qt.
    QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
}

void MainThreadRelay::close() {
    std::lock_guard lock(m_targetLock);
    m_target = nullptr;
}

} // namespace quorrel
