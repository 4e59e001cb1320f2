#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace quorrel {

// Hands work from any thread to the thread of one QObject (the application state, on the main
// thread) as queued calls, which run in the order they were posted. Held by shared_ptr by every
// thread that posts; once the target is gone (`close`, called from its destructor), posts are
// dropped. Posting never waits for the target's thread.
class MainThreadRelay {
public:
    explicit MainThreadRelay(QObject* target) : m_target(target) {}

    // Queues `work` to run on the target's thread; does nothing once closed.
    void post(std::function<void()> work);
    // From the target's thread only: drops every later post.
    void close();

private:
    std::mutex m_targetLock; // guards m_target
    QObject* m_target;
};

} // namespace quorrel
