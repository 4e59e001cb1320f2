#pragma once

#include "catalogue/Once.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

namespace quorrel {

// Runs an operation against a time limit.
namespace Deadline {

// Runs `operation` on a thread of its own and waits at most `seconds` for it. Returns its value,
// or no value when the time ran out first; rethrows its exception when it failed first. The
// loser is never cancelled: an operation still running when the time is up runs to its end
// and its value or error is dropped. Everything the operation touches after this call returned
// is owned by its thread (the operation itself) or shared through a shared_ptr.
//
// `priority` is accepted for callers that name one and is not applied: the operation's thread
// runs at the caller's scheduling priority, which Linux threads inherit. A limit that is not a
// positive number waits for nothing beyond what has already arrived.
template <class F>
auto value(double seconds, std::optional<int> priority, F operation)
    -> std::optional<std::decay_t<std::invoke_result_t<F&>>>;

template <class F> auto value(double seconds, F operation) {
    return value(seconds, std::nullopt, std::move(operation));
}

namespace detail {

// What the caller waits on; shared with the latch's handler so that a late delivery never
// touches the caller's stack.
template <class Result> struct Arrival {
    std::mutex mutex; // guards result
    std::condition_variable arrived;
    std::optional<Result> result;
};

inline std::chrono::nanoseconds limitDuration(double seconds) {
    // Whole nanoseconds, the fraction dropped; capped at about 31 years.
    constexpr double maxSeconds = 1e9;
    if (!(seconds > 0))
        return std::chrono::nanoseconds(0);
    if (seconds > maxSeconds)
        seconds = maxSeconds;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

} // namespace detail

template <class F>
auto value(double seconds, std::optional<int> /*priority*/, F operation)
    -> std::optional<std::decay_t<std::invoke_result_t<F&>>> {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    static_assert(!std::is_void_v<T>, "the operation must return a value");
    using Result = std::variant<std::optional<T>, std::exception_ptr>;

    auto latch = std::make_shared<Once<Result>>();
    auto arrival = std::make_shared<detail::Arrival<Result>>();
    // Installed before the operation starts, so the deciding value always finds it.
    latch->setHandler([arrival](Result result) {
        {
            std::lock_guard lock(arrival->mutex);
            arrival->result.emplace(std::move(result));
        }
        arrival->arrived.notify_all();
    });

    std::thread([latch, operation = std::move(operation)]() mutable {
        Result result;
        try {
            result.template emplace<0>(std::optional<T>(operation()));
        } catch (...) {
            result.template emplace<1>(std::current_exception());
        }
        latch->fire(std::move(result));
    }).detach();

    const auto deadline = std::chrono::steady_clock::now() + detail::limitDuration(seconds);
    std::unique_lock lock(arrival->mutex);
    if (!arrival->arrived.wait_until(lock, deadline, [&] { return arrival->result.has_value(); })) {
        lock.unlock();
        latch->fire(Result(std::optional<T>()));
        lock.lock();
        // Either our absent value was delivered just now, or the operation won the latch a
        // moment ago and its handler is finishing on the operation's thread.
        arrival->arrived.wait(lock, [&] { return arrival->result.has_value(); });
    }
    Result result = std::move(*arrival->result);
    lock.unlock();

    if (auto* error = std::get_if<1>(&result))
        std::rethrow_exception(*error);
    return std::move(std::get<0>(result));
}

} // namespace Deadline
} // namespace quorrel
