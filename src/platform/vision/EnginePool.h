#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorrel {

// Engines that are slow to make (a text recogniser, a face cascade), made once and lent out for
// one call at a time. A borrower holds its engine until its loan ends; a call that never returns
// (given up by the watchdog) therefore keeps its engine for good, and the pool makes a new one
// for the next borrower instead, so an engine is never in two calls at once. Up to `keep` idle
// engines are kept for later calls; more are dropped as their loans end. Any thread may borrow.
template <typename Engine> class EnginePool {
public:
    using Maker = std::function<std::unique_ptr<Engine>()>;

    EnginePool(Maker make, std::size_t keep) : m_make(std::move(make)), m_keep(keep) {}
    EnginePool(const EnginePool&) = delete;
    EnginePool& operator=(const EnginePool&) = delete;

    class Loan {
    public:
        Loan(Loan&& other) noexcept
            : m_pool(std::exchange(other.m_pool, nullptr)), m_engine(std::move(other.m_engine)) {}
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        Loan& operator=(Loan&&) = delete;
        ~Loan() {
            if (m_pool && m_engine)
                m_pool->giveBack(std::move(m_engine));
        }
        Engine& operator*() const { return *m_engine; }
        Engine* operator->() const { return m_engine.get(); }

    private:
        friend class EnginePool;
        Loan(EnginePool* pool, std::unique_ptr<Engine> engine)
            : m_pool(pool), m_engine(std::move(engine)) {}
        EnginePool* m_pool;
        std::unique_ptr<Engine> m_engine;
    };

    // An idle engine, or a new one when none is idle (made outside the pool's lock).
    Loan borrow() {
        {
            std::lock_guard hold(m_lock);
            if (!m_idle.empty()) {
                std::unique_ptr<Engine> engine = std::move(m_idle.back());
                m_idle.pop_back();
                return Loan(this, std::move(engine));
            }
        }
        return Loan(this, m_make());
    }

    // Destroys the idle engines (the lent ones stay with their calls): for the end of the
    // process, before the libraries' own statics go.
    void dropIdle() {
        std::vector<std::unique_ptr<Engine>> dropped;
        std::lock_guard hold(m_lock);
        dropped.swap(m_idle);
    }

    // Engines idle in the pool now.
    std::size_t idle() const {
        std::lock_guard hold(m_lock);
        return m_idle.size();
    }

private:
    void giveBack(std::unique_ptr<Engine> engine) {
        std::unique_ptr<Engine> dropped;
        std::lock_guard hold(m_lock);
        if (m_idle.size() < m_keep)
            m_idle.push_back(std::move(engine));
        else
            dropped = std::move(engine); // destroyed after the lock is released
    }

    Maker m_make;
    std::size_t m_keep;
    mutable std::mutex m_lock; // guards m_idle
    std::vector<std::unique_ptr<Engine>> m_idle;
};

} // namespace quorrel
