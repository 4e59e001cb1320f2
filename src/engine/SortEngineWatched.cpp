// The watched analysis of one file: its analysis thread raced against its watchdog thread.

#include "catalogue/Diag.h"
#include "catalogue/Once.h"
#include "engine/Box.h"
#include "engine/SortEngine.h"
#include "engine/Watchdog.h"
#include "platform/system/DetachedThread.h"
#include "platform/system/ThreadPriority.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <utility>

namespace quorrel {
namespace {

using Answer = std::shared_ptr<const Box<SortEngine::Analysis>>;

// Where the latch puts the first answer of one file, for its watchdog to pick up.
struct Flight {
    std::mutex lock; // guards answer
    std::condition_variable delivered;
    Answer answer;
};

Answer fallbackAnswer(const MediaItem& item) {
    return std::make_shared<const Box<SortEngine::Analysis>>(
        SortEngine::Analysis{SortEngine::Pending{SortEngine::fallback(item), std::nullopt}, {}});
}

} // namespace

void SortEngine::startWatched(const MediaItem& item, std::shared_ptr<const SortOptions> options,
                              std::shared_ptr<Watchdog> watchdog, StallSink onStall,
                              std::function<void(Analysis)> onResult) {
    auto flight = std::make_shared<Flight>();
    auto latch = std::make_shared<Once<Answer>>();
    latch->setHandler([flight](Answer answer) {
        {
            std::lock_guard lock(flight->lock);
            flight->answer = std::move(answer);
        }
        flight->delivered.notify_all();
    });

    // The watchdog thread is the file's child: it looks at the running step every period until
    // an answer is there, and hands that answer on. Every stall it reports therefore comes
    // before the file's answer, and it never waits for an abandoned analysis.
    startDetached([flight, latch, watchdog, item, onStall = std::move(onStall),
                   onResult = std::move(onResult)] {
        ThreadPriority::lowerToUtility();
        Answer answer;
        for (;;) {
            {
                std::unique_lock lock(flight->lock);
                if (flight->delivered.wait_for(lock, Watchdog::period,
                                               [&] { return flight->answer != nullptr; })) {
                    answer = flight->answer;
                    break;
                }
            }
            if (watchdog->check(item, onStall))
                latch->fire(fallbackAnswer(item));
        }
        onResult(answer->value);
    });

    // The analysis thread holds the engine and everything it reads, so that a thread given up
    // by the watchdog may run on after the sort has ended. Its late answer is dropped.
    try {
        startDetached([self = shared_from_this(), latch, item, options, watch = watchdog->watch()] {
            ThreadPriority::lowerToUtility();
            Analysis analysis = self->analyzeSafely(item, *options, *watch);
            watch->endItem(item.id);
            latch->fire(std::make_shared<const Box<Analysis>>(std::move(analysis)));
        });
    } catch (const std::exception& error) {
        Diag::log("pass 1: no thread for a " + std::string(rawValue(item.kind)) + " · " +
                  Diag::describe(error) + " · named from its file name");
        latch->fire(fallbackAnswer(item));
    }
}

SortEngine::Analysis SortEngine::watched(const MediaItem& item,
                                         std::shared_ptr<const SortOptions> options,
                                         std::shared_ptr<Watchdog> watchdog, StallSink onStall) {
    auto promise = std::make_shared<std::promise<Analysis>>();
    std::future<Analysis> future = promise->get_future();
    startWatched(item, std::move(options), std::move(watchdog), std::move(onStall),
                 [promise](Analysis analysis) { promise->set_value(std::move(analysis)); });
    return future.get();
}

SortEngine::Analysis SortEngine::analyzeSafely(const MediaItem& item, const SortOptions& options,
                                               Pass1Watch& watch) const {
    try {
        if (m_analyzer)
            return m_analyzer(*this, item, options, watch);
        return analyze(item, options, watch);
    } catch (const std::exception& error) {
        Diag::log("pass 1: analysis of a " + std::string(rawValue(item.kind)) + " failed · " +
                  Diag::describe(error) + " · named from its file name");
    } catch (...) {
        Diag::log("pass 1: analysis of a " + std::string(rawValue(item.kind)) +
                  " failed · named from its file name");
    }
    return Analysis{Pending{fallback(item), std::nullopt}, {}};
}

} // namespace quorrel
