#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quorrel {

// A budget of bytes for the large, short-lived working memory of the files analysed at once (a
// full-size photo decode, a face search's image pyramid): a call asks for what it will need and
// waits until that fits beside what the calls admitted before it hold. Calls are admitted in the
// order they asked, so a large one is never passed over for good by a stream of small ones. A
// call larger than the whole budget is admitted once it is the only one, so it waits but never
// forever. A call given up by the watchdog may hold its share for good; a call that has waited
// `patience` is therefore admitted anyway. Room can also be set aside for as long as something
// resident needs it (a model's weights): the calls admitted meanwhile share what is left. Any
// thread may ask.
class MemoryBudget {
public:
    // `released`, when given, runs on the releasing thread each time a call's share goes, after
    // the budget has taken it back (outside its lock).
    explicit MemoryBudget(std::int64_t bytes,
                          std::chrono::milliseconds patience = std::chrono::seconds(10),
                          std::function<void()> released = {});
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // A share of the budget, given back when the value goes.
    class Share {
    public:
        Share(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        Share& operator=(Share&&) = delete;
        ~Share();

    private:
        friend class MemoryBudget;
        Share(MemoryBudget* budget, std::int64_t bytes, bool reservation)
            : m_budget(budget), m_bytes(bytes), m_reservation(reservation) {}
        MemoryBudget* m_budget;
        std::int64_t m_bytes;
        bool m_reservation; // made by reserve(), not take()
    };

    // Waits until `bytes` (at least 0) fit, then holds them until the share goes. A call for
    // nothing is admitted at once, ahead of any waiting: it takes no room from them.
    Share take(std::int64_t bytes);

    // Sets `bytes` (at least 0) aside at once, without waiting, until the share goes: the calls
    // admitted meanwhile fit beside it, in bytes() - reserved(). A call that finds no other call
    // admitted still runs alone, even when what is reserved fills the budget.
    Share reserve(std::int64_t bytes);

    // The budget's size in bytes.
    std::int64_t bytes() const { return m_bytes; }
    // Bytes held by admitted calls now.
    std::int64_t held() const;
    // Bytes reserved now.
    std::int64_t reserved() const;
    // Calls waiting to be admitted now.
    std::int64_t waiting() const;

    // The budget the photo decoders, the video frames and index and the face search share, in
    // which the CLIP towers reserve their packed weights while they are loaded: 384 MiB, about
    // six 12-megapixel HEIC decodes (each on several threads) or twelve face searches at once
    // without CLIP, and what the weights leave with it (about 215 MiB, three such decodes,
    // beside the ViT-B/32 image tower in half precision), so that a sort with CLIP stays within
    // about the memory of one without. When a call's share goes, the allocator is asked to give
    // its free pages back (at most a few times a second), so that what the decodes freed does
    // not stay resident beside the next ones.
    static MemoryBudget& pictures();

private:
    void giveBack(std::int64_t bytes, bool reservation);

    const std::int64_t m_bytes;
    const std::chrono::milliseconds m_patience;
    const std::function<void()> m_released;
    mutable std::mutex m_lock; // guards the fields below
    std::condition_variable m_changed;
    std::int64_t m_held = 0;
    std::int64_t m_reserved = 0;
    std::int64_t m_admitting = 0; // the ticket of the next call to be admitted
    std::int64_t m_issued = 0;    // tickets handed out
};

} // namespace quorrel
