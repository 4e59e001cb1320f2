#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorrel {

// A latch that delivers one value exactly once to one handler, whichever of the two arrives
// first; later values are dropped. Shared by every party of a race through a shared_ptr (make
// it with std::make_shared) and freed when the last lets go, dropping any stored handler and
// pending value.
//
// `fire` and `setHandler` may be called from any threads at once. The lock is held only while
// the fields change, never while a handler runs or is destroyed: the handler runs on the thread
// of whichever call delivered the value and may itself call back into the latch.
template <class T> class Once final {
public:
    using Handler = std::function<void(T)>;

    Once() = default;
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    // Delivers at once to `handler` when a value is already waiting; otherwise stores it,
    // replacing any earlier handler. After delivery the stored handler is never called.
    void setHandler(Handler handler) {
        std::optional<T> value;
        Handler replaced;
        {
            std::lock_guard lock(m_lock);
            if (m_pending && !m_done) {
                m_done = true;
                value = std::move(m_pending);
                m_pending.reset();
            } else {
                replaced = std::exchange(m_handler, std::move(handler));
            }
        }
        if (value)
            handler(std::move(*value));
    }

    // Offers a value: delivered to the stored handler, or kept until one is installed when
    // nothing is waiting yet; dropped when a value is already waiting or was delivered.
    void fire(T value) {
        Handler handler;
        {
            std::lock_guard lock(m_lock);
            if (m_done)
                return;
            if (m_handler) {
                m_done = true;
                handler = std::exchange(m_handler, nullptr);
            } else {
                if (!m_pending)
                    m_pending.emplace(std::move(value));
                return;
            }
        }
        handler(std::move(value));
    }

private:
    std::mutex m_lock; // guards the three fields below
    Handler m_handler;
    std::optional<T> m_pending;
    bool m_done = false;
};

} // namespace quorrel
