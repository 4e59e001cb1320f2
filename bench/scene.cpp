// The sort scene's model on the main thread: one frame of a sort of 3,000 files shown with 180
// tiles on 25 cards (launch batches, landings, card completion, the layout and the springs), on
// a fake clock stepped at 60 frames a second from the first launch until the scene settles.
// Target: at most 1 ms a frame. Prints the mean and the worst frame after the table.

#include "SceneCards.h"
#include "scene/SceneEngine.h"
#include "scene/SceneFakes.h"
#include "scene/SceneLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

using namespace quorrel;

namespace {

struct Sort {
    std::vector<MediaItem> items;
    std::vector<SortedFile> analyzed;
    std::unordered_map<Category, int> finals;
};

Sort makeSort() {
    const std::vector<Category> cards = bench::allCards();
    Sort sort;
    for (int i = 0; i < 3000; ++i) {
        const Category& card = cards[static_cast<std::size_t>(i * 7) % cards.size()];
        MediaKind kind = MediaKind::document;
        switch (card.which()) {
        case Category::Case::theme:
        case Category::Case::duplicates:
            kind = MediaKind::photo;
            break;
        case Category::Case::video:
            kind = MediaKind::video;
            break;
        case Category::Case::music:
            kind = MediaKind::audio;
            break;
        default:
            break;
        }
        MediaItem item;
        item.id = i;
        item.kind = kind;
        item.url = "/in/file" + std::to_string(i) + (kind == MediaKind::document ? ".pdf" : ".jpg");
        sort.items.push_back(item);
        sort.analyzed.emplace_back(item.id, item.url, 0, kind, Date{}, card,
                                   std::vector<std::string>{});
        sort.finals[card] += 1;
    }
    return sort;
}

struct Scene {
    testing::FakeClock clock;
    testing::FakeScheduler scheduler{clock};
    SceneEngine engine{{clock, scheduler}};
    const Sort& sort;

    explicit Scene(const Sort& s) : sort(s) {
        engine.setStyle(SceneStyle::closeUp);
        engine.start(sort.items, {270, 480}, {1280, 800});
    }
};

// A non-null picture handle: the model never looks inside it.
TileImageRef token() {
    static const auto owner = std::make_shared<int>(0);
    return TileImageRef(owner, reinterpret_cast<const TileImage*>(owner.get()));
}

double g_worst = 0;
long g_over = 0;
double g_total = 0;
long g_frames = 0;

void BM_SceneFrame(benchmark::State& state) {
    static const Sort sort = makeSort();
    std::unique_ptr<Scene> scene;
    auto restart = [&] {
        scene = std::make_unique<Scene>(sort);
        for (const SceneEngine::Tile& tile : scene->engine.tiles())
            scene->engine.applyPicture(scene->engine.generation(), tile.fileID, token(), true);
        scene->engine.enqueue(sort.analyzed);
        scene->scheduler.runUntil(scene->engine.collectEnd() - 0.001);
    };
    restart();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Scene& s = *scene;
        const double now = s.clock.time + 1.0 / 60;
        s.scheduler.runUntil(now);
        s.engine.land(now);
        s.engine.markDone(sort.finals, now);
        const bool settled =
            s.engine.stage() == SceneEngine::Stage::sorting && s.engine.isSettled(now);
        if (settled) {
            s.engine.reconcile(sort.finals);
            s.engine.end();
        }
        const bool ending = s.engine.stage() == SceneEngine::Stage::ending;
        SceneLayout layout =
            SceneLayout::make({1280, 800}, static_cast<int>(s.engine.tiles().size()),
                              s.engine.cards(), s.engine.cardTiles(), ending, s.engine.plan());
        benchmark::DoNotOptimize(s.engine.step(layout, now));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        g_worst = std::max(g_worst, seconds);
        g_over += seconds > 0.001;
        g_total += seconds;
        ++g_frames;
        if (ending) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_frames > 0)
        std::printf("scene frame: mean %.3f ms, worst %.3f ms, %ld of %ld frames over 1 ms "
                    "(target 1 ms)\n",
                    1000 * g_total / g_frames, 1000 * g_worst, g_over, g_frames);
    benchmark::Shutdown();
    return 0;
}
