#include "app/WorkerThreads.h"

#include <algorithm>
#include <atomic>

namespace quorrel {

WorkerThreads::~WorkerThreads() {
    shutDown();
}

void WorkerThreads::start(std::function<void(std::stop_token)> work, AtShutdown atShutdown) {
    if (m_shutDown)
        return;
    reap();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([work = std::move(work), done](std::stop_token stop) {
        work(stop);
        done->store(true, std::memory_order_release);
    });
    m_workers.push_back(Worker{std::move(thread), std::move(done), atShutdown});
}

void WorkerThreads::reap() {
    std::erase_if(m_workers, [](Worker& worker) {
        if (!worker.done->load(std::memory_order_acquire))
            return false;
        worker.thread.join();
        return true;
    });
}

void WorkerThreads::shutDown() {
    m_shutDown = true;
    for (auto& worker : m_workers)
        worker.thread.request_stop();
    for (auto& worker : m_workers) {
        if (worker.atShutdown == AtShutdown::abandon)
            worker.thread.detach();
        else
            worker.thread.join();
    }
    m_workers.clear();
}

} // namespace quorrel
