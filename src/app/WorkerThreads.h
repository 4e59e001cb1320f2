#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace quorrel {

// The threads the application state runs its slow work on (scans, engine loads, sorts, model
// installs, pruning). Each piece of work gets a stop token. Work never touches the state itself:
// it hands its results back through the main-thread relay, whose posts are dropped once the
// state is gone.
//
// When the owner goes, `shutDown` (or the destructor) asks every thread to stop, then joins the
// work started with `join` and detaches the work started with `abandon`, which must hold only
// what it owns (shared state, the relay): it is work that cannot be interrupted and may take
// long, such as loading an engine. Main thread only.
class WorkerThreads {
public:
    enum class AtShutdown { join, abandon };

    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads();

    // Runs `work` on a thread of its own; ignored after `shutDown`.
    void start(std::function<void(std::stop_token)> work, AtShutdown atShutdown = AtShutdown::join);
    void shutDown();
    // Threads started and not yet joined or detached (finished ones are reaped by `start`).
    std::size_t running() const { return m_workers.size(); }

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
        AtShutdown atShutdown = AtShutdown::join;
    };
    void reap();

    std::vector<Worker> m_workers;
    bool m_shutDown = false;
};

} // namespace quorrel
