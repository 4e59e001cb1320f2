#include "platform/system/MemoryBudget.h"

#include "platform/system/Allocator.h"

#include <algorithm>
#include <utility>

namespace quorrel {

MemoryBudget::MemoryBudget(std::int64_t bytes, std::chrono::milliseconds patience,
                           std::function<void()> released)
    : m_bytes(std::max<std::int64_t>(bytes, 0)), m_patience(patience),
      m_released(std::move(released)) {}

MemoryBudget::Share::Share(Share&& other) noexcept
    : m_budget(other.m_budget), m_bytes(other.m_bytes), m_reservation(other.m_reservation) {
    other.m_budget = nullptr;
}

MemoryBudget::Share::~Share() {
    if (m_budget)
        m_budget->giveBack(m_bytes, m_reservation);
}

MemoryBudget::Share MemoryBudget::take(std::int64_t bytes) {
    if (bytes <= 0)
        return Share(this, 0, false);
    std::unique_lock hold(m_lock);
    const std::int64_t ticket = m_issued++;
    const auto giveUp = std::chrono::steady_clock::now() + m_patience;
    const auto admissible = [&] {
        return ticket == m_admitting && (m_held == 0 || m_held + bytes <= m_bytes - m_reserved);
    };
    // Past its patience (a share may be held by a call that never returns) a call is admitted
    // in the queue's order still, but without waiting for room.
    if (!m_changed.wait_until(hold, giveUp, admissible))
        m_changed.wait(hold, [&] { return ticket == m_admitting; });
    ++m_admitting;
    m_held += bytes;
    hold.unlock();
    m_changed.notify_all(); // the next in line may fit too
    return Share(this, bytes, false);
}

MemoryBudget::Share MemoryBudget::reserve(std::int64_t bytes) {
    bytes = std::max<std::int64_t>(bytes, 0);
    std::lock_guard hold(m_lock);
    m_reserved += bytes;
    return Share(this, bytes, true);
}

void MemoryBudget::giveBack(std::int64_t bytes, bool reservation) {
    {
        std::lock_guard hold(m_lock);
        (reservation ? m_reserved : m_held) -= bytes;
    }
    m_changed.notify_all();
    if (!reservation && m_released)
        m_released();
}

std::int64_t MemoryBudget::held() const {
    std::lock_guard hold(m_lock);
    return m_held;
}

std::int64_t MemoryBudget::reserved() const {
    std::lock_guard hold(m_lock);
    return m_reserved;
}

std::int64_t MemoryBudget::waiting() const {
    std::lock_guard hold(m_lock);
    return m_issued - m_admitting;
}

MemoryBudget& MemoryBudget::pictures() {
    // Never destroyed: calls given up by the watchdog may still hold a share at exit.
    static auto* budget = new MemoryBudget(384LL << 20, std::chrono::seconds(10),
                                           [] { Allocator::returnFreeMemory(); });
    return *budget;
}

} // namespace quorrel
