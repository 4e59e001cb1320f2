#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace quorrel {

// Messages from worker threads to the one thread that waits for them, in the order they were
// put in. Share it by shared_ptr with the workers, which may outlive the waiting scope.
template <class Message> class Mailbox {
public:
    void push(Message message) {
        {
            std::lock_guard hold(m_lock);
            m_messages.push_back(std::move(message));
        }
        m_arrived.notify_one();
    }
    // Waits for the next message.
    Message pop() {
        std::unique_lock hold(m_lock);
        m_arrived.wait(hold, [&] { return !m_messages.empty(); });
        Message message = std::move(m_messages.front());
        m_messages.pop_front();
        return message;
    }

private:
    std::mutex m_lock; // guards m_messages
    std::condition_variable m_arrived;
    std::deque<Message> m_messages;
};

} // namespace quorrel
