#include "runtime/ClipThreads.h"

#include "platform/system/Processors.h"
#include "platform/system/ThreadPriority.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorrel::ClipThreads {

namespace {

struct Batch {
    const std::function<void(int)>* task = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    std::atomic<int> remaining{0};
    std::mutex doneLock; // guards the wait for `remaining` to reach 0
    std::condition_variable done;
};

// Lives until the process ends: its workers may still be waiting while it exits.
class Pool {
public:
    explicit Pool(int workers) {
        for (int i = 0; i < workers; ++i) {
            std::thread([this] {
                ThreadPriority::lowerToUtility();
                work();
            }).detach();
        }
    }

    void run(int parts, const std::function<void(int)>& task) {
        auto batch = std::make_shared<Batch>();
        batch->task = &task;
        batch->parts = parts;
        batch->remaining = parts;
        {
            std::lock_guard lock(m_lock);
            m_batches.push_back(batch);
            m_queued.fetch_add(1);
        }
        m_wake.notify_all();
        while (claim(*batch)) {
        }
        // The last parts are usually moments from done: wait briefly before sleeping.
        for (int spin = 0; spin < spinLimit && batch->remaining.load() != 0; ++spin) {
            _mm_pause();
        }
        std::unique_lock lock(batch->doneLock);
        batch->done.wait(lock, [&] { return batch->remaining.load() == 0; });
    }

private:
    // Runs one part of the batch; false when none is left to claim.
    static bool claim(Batch& batch) {
        const int part = batch.next.fetch_add(1);
        if (part >= batch.parts) {
            return false;
        }
        (*batch.task)(part);
        if (batch.remaining.fetch_sub(1) == 1) {
            std::lock_guard lock(batch.doneLock);
            batch.done.notify_all();
        }
        return true;
    }

    void work() {
        for (;;) {
            // A forward pass runs products back to back: look for the next one for a short
            // while before sleeping.
            for (int spin = 0; spin < spinLimit && m_queued.load() == 0; ++spin) {
                _mm_pause();
            }
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [&] { return !m_batches.empty(); });
                batch = m_batches.front();
                if (batch->next.load() >= batch->parts) {
                    m_batches.pop_front(); // every part is claimed
                    m_queued.fetch_sub(1);
                    continue;
                }
            }
            claim(*batch);
        }
    }

    // Tens of microseconds. A longer spin (20000, near half a millisecond) kept one caller's
    // pass no faster, and with many analyses at once the idle workers' spinning took a tenth of
    // the machine from them.
    static constexpr int spinLimit = 2000;

    std::atomic<int> m_queued{0}; // batches in m_batches, read without the lock
    std::mutex m_lock;            // guards m_batches
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Batch>> m_batches;
};

std::once_flag chosen;
std::atomic<int> inForce{0};
std::atomic<int> passes{0};
Pool* pool = nullptr;

void choose(int threads) {
    std::call_once(chosen, [threads] {
        int n = threads;
        if (n <= 0)
            n = static_cast<int>(std::clamp(Processors::current().usable(), 1L, 256L));
        openblas_set_num_threads(1);
        pool = new Pool(n - 1);
        inForce = n;
    });
}

} // namespace

int count() {
    choose(0);
    return inForce;
}

int setCount(int threads) {
    choose(threads);
    return inForce;
}

Pass::Pass() {
    passes.fetch_add(1);
}

Pass::~Pass() {
    passes.fetch_sub(1);
}

int share() {
    choose(0);
    return std::max(1, inForce.load() / std::max(1, passes.load()));
}

void run(int parts, const std::function<void(int)>& task) {
    if (parts <= 1 || share() <= 1) {
        for (int i = 0; i < parts; ++i) {
            task(i);
        }
        return;
    }
    pool->run(parts, task);
}

} // namespace quorrel::ClipThreads
