#pragma once

#include "scene/SceneClock.h"
#include "scene/SceneEngine.h"
#include "scene/SceneScheduler.h"
#include "scene/SoundPlayer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorrel::testing {

// A clock the test moves by hand.
class FakeClock final : public SceneClock {
public:
    double now() const override { return time; }
    double time = 1000;
};

// Runs the scheduled tasks as the fake clock passes their times, in time order.
class FakeScheduler final : public SceneScheduler {
public:
    explicit FakeScheduler(FakeClock& clock) : m_clock(clock) {}

    void after(double seconds, std::function<void()> task) override {
        m_tasks.push_back({m_clock.time + std::max(seconds, 0.0), m_order++, std::move(task)});
    }

    // Moves the clock to `time`, running every task due on the way at its own time.
    void runUntil(double time) {
        for (;;) {
            auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](auto& a, auto& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == m_tasks.end() || next->due > time)
                break;
            Task task = std::move(*next);
            m_tasks.erase(next);
            m_clock.time = std::max(m_clock.time, task.due);
            task.run();
        }
        m_clock.time = std::max(m_clock.time, time);
    }
    void advance(double seconds) { runUntil(m_clock.time + seconds); }
    std::size_t pending() const { return m_tasks.size(); }

private:
    struct Task {
        double due;
        long order;
        std::function<void()> run;
    };
    FakeClock& m_clock;
    std::vector<Task> m_tasks;
    long m_order = 0;
};

class FakeSounds final : public SoundPlayer {
public:
    void play(std::string_view name, double volume) override {
        played.push_back(std::string(name) + "@" + std::to_string(volume));
    }
    std::vector<std::string> played;
};

// Records what a scene asked the picture source for.
class FakePictures final : public SceneEngine::PictureSource {
public:
    void load(std::uint64_t generation, std::vector<MediaItem> items, int side) override {
        requests.push_back({generation, std::move(items), side});
    }
    struct Request {
        std::uint64_t generation;
        std::vector<MediaItem> items;
        int side;
    };
    std::vector<Request> requests;
};

} // namespace quorrel::testing
