/*
 * Turns a delay in seconds into a single-shot Qt timer.
 */
#include "scene/QtSceneScheduler.h"

#include <QTimer>

#include <cmath>

namespace quorrel {

void QtSceneScheduler::after(double seconds, std::function<void()> task) {
    const double ms = std::ceil(std::max(seconds, 0.0) * 1000);
    // The cap keeps the cast within int's range.
    QTimer::singleShot(static_cast<int>(std::min(ms, 2.0e9)), Qt::PreciseTimer, m_context,
                       std::move(task));
}

} // namespace quorrel
