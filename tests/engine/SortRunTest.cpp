// The sort run over a scripted analysis: event order, work order, the written folder, the
// watchdog inside a whole sort, cancellation and write failures.

#include "engine/SortEngine.h"

#include "catalogue/MediaScanner.h"
#include "engine/EngineTestSupport.h"
#include "organizer/RunRecord.h"
#include "platform/files/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

using namespace quorrel;
using quorrel::testing::Gate;
using quorrel::testing::PrivateHome;
namespace fs = std::filesystem;

namespace {

// Every event the sort sends, in order.
struct Recorder {
    std::vector<SortEvent> events;
    std::function<void(const SortEvent&)> also;
    SortEngine::EventSink sink() {
        return [this](SortEvent event) {
            events.push_back(event);
            if (also)
                also(events.back());
        };
    }
    // One letter per event: s canned, a nalyzed, o rganized, n aming, r efined, x stalled,
    // f inished.
    std::string grammar() const {
        std::string out;
        for (const SortEvent& event : events)
            out += "saonrxf"[event.value.index()];
        return out;
    }
    std::vector<SortedFile> analyzed() const {
        std::vector<SortedFile> files;
        for (const SortEvent& event : events)
            if (auto* a = event.as<SortEvent::Analyzed>())
                files.push_back(a->file);
        return files;
    }
};

// The scripted analysis: the name-only result with one marker word, in call order.
struct Script {
    std::mutex lock;
    std::vector<std::int64_t> calls;
    std::function<void(const MediaItem&, Pass1Watch&)> during;

    SortEngine::Analyzer analyzer() {
        return [this](const SortEngine&, const MediaItem& item, const SortOptions&,
                      Pass1Watch& watch) {
            {
                std::lock_guard hold(lock);
                calls.push_back(item.id);
            }
            watch.beginStep(item.id, "document");
            if (during)
                during(item, watch);
            SortedFile file = SortEngine::fallback(item);
            file.words.push_back("scripted");
            return SortEngine::Analysis{SortEngine::Pending{file, std::nullopt}, nullptr};
        };
    }
    std::vector<std::int64_t> order() {
        std::lock_guard hold(lock);
        return calls;
    }
};

class SortRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home / "in");
        SortEngine::setStallLimit(SortEngine::defaultStallLimit);
    }
    void TearDown() override { SortEngine::setStallLimit(SortEngine::defaultStallLimit); }

    fs::path source() { return home / "in"; }
    void file(const std::string& name) {
        fixtures::writeBytes(source() / name, "contents of " + name);
    }

    PrivateHome home;
};

} // namespace

TEST_F(SortRunTest, EventsWorkOrderAndTheWrittenFolder) {
    for (const char* name :
         {"a notes.txt", "b beach.jpg", "c report.pdf", "d clip.mp4", "e song.wav"})
        file(name);
    auto engine = SortEngine::basic();
    Script script;
    engine->setAnalyzer(script.analyzer());
    SortOptions options({}, 3000, true, true);
    options.concurrency = 1;
    Recorder recorder;

    const SortRun run =
        engine->sort({source()}, options, std::nullopt, std::nullopt, recorder.sink());

    EXPECT_EQ(recorder.grammar(), "saaaaaof");
    const auto& scanned = *recorder.events.front().as<SortEvent::Scanned>();
    ASSERT_EQ(scanned.items.size(), 5u);
    EXPECT_EQ(scanned.overLimit, 0);
    // Photos, videos and audio before documents, each in scan order.
    EXPECT_EQ(script.order(), (std::vector<std::int64_t>{1, 3, 4, 0, 2}));
    EXPECT_EQ(RunRecord::encode(recorder.events.back().as<SortEvent::Finished>()->run),
              RunRecord::encode(run));
    EXPECT_EQ(RunRecord::encode(recorder.events[6].as<SortEvent::Organized>()->run),
              RunRecord::encode(run));

    // The default place: a stamped folder in ~/Quorrel, files in id order, all placed.
    EXPECT_EQ(run.output.parent_path(), home.home() / "Quorrel");
    EXPECT_EQ(run.sources, std::vector<fs::path>{source()});
    EXPECT_FALSE(run.keepNames);
    EXPECT_TRUE(run.notes.empty());
    EXPECT_FALSE(run.model);
    ASSERT_EQ(run.files.size(), 5u);
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const SortedFile& placed = run.files[i];
        EXPECT_EQ(placed.id, static_cast<std::int64_t>(i));
        EXPECT_EQ(placed.link, SortedFile::LinkKind::hardLink) << placed.relativePath;
        EXPECT_TRUE(fs::exists(run.output / placed.relativePath)) << placed.relativePath;
        EXPECT_EQ(fixtures::readBytes(placed.original),
                  "contents of " + placed.original.filename().string());
    }
    EXPECT_EQ(RunRecord::encode(RunRecord::load(FileOps::real(), run.output)),
              RunRecord::encode(run));
    EXPECT_TRUE(fs::exists(run.output / "old names.txt"));

    EXPECT_EQ(home.logged("pass 1: start"),
              std::vector<std::string>{"pass 1: start · 5 files (1 photos, 1 videos, 1 audio, "
                                       "2 other) · 1 at once · CLIP off · Whisper off · quick"});
    EXPECT_EQ(home.logged("pass 1: first file done after ").size(), 1u);
    ASSERT_EQ(home.logged("pass 1: done · 5 files in ").size(), 1u);
    EXPECT_EQ(home.logged("pass 1: done").front().find("switched off"), std::string::npos);
    EXPECT_EQ(home.logged("pass 1 steps: document ").size(), 1u);
    ASSERT_EQ(home.logged("folders written in ").size(), 1u);
    EXPECT_NE(home.logged("folders written in ").front().find(" s · 4 folders"), std::string::npos);
}

TEST_F(SortRunTest, GivenScanIsUsedAsItIsWithItsOverLimitNoteAndKeptNames) {
    file("first.txt");
    file("second.txt");
    ScanResult scan = MediaScanner::scan({source()}, 3000, true);
    scan.skippedOverLimit = 5;
    file("added later.txt"); // not in the given scan
    auto engine = SortEngine::basic();
    Recorder recorder;
    const fs::path output = home / "chosen" / "2024-05-01 14.30";
    fs::create_directories(output.parent_path()); // the folder the caller chose

    const SortRun run =
        engine->sort({source()}, SortOptions({}, 3000, false, true), output, scan, recorder.sink());

    EXPECT_EQ(recorder.grammar(), "saaof");
    EXPECT_EQ(recorder.events.front().as<SortEvent::Scanned>()->overLimit, 5);
    EXPECT_EQ(run.output, output);
    EXPECT_EQ(run.notes,
              std::vector<std::string>{"5 file(s) over the limit of 3000 were not sorted."});
    EXPECT_EQ(run.keepNames, std::optional<bool>(true));
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].relativePath, "Documents/first.txt");
    EXPECT_EQ(run.files[1].relativePath, "Documents/second.txt");
}

// A chosen folder that is gone when the files are placed (its disk unplugged) is not made anew
// in its place: the sort fails and nothing is written.
TEST_F(SortRunTest, AChosenFolderThatIsGoneIsNotMadeAnew) {
    file("first.txt");
    auto engine = SortEngine::basic();
    Recorder recorder;
    const fs::path output = home / "disk" / "Sorted" / "2024-05-01 14.30";
    try {
        engine->sort({source()}, SortOptions({}, 3000, false, true), output, std::nullopt,
                     recorder.sink());
        ADD_FAILURE() << "the sort wrote into a folder it made";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(home / "disk"));
}

TEST_F(SortRunTest, HungStepIsSwitchedOffAndTheSortGoesOn) {
    file("v1 party.mp4");
    file("v2 walk.mp4");
    file("v3 talk.mp4");
    SortEngine::setStallLimit(1.0);
    auto engine = SortEngine::basic();
    auto gate = std::make_shared<Gate>();
    auto secondStarted = std::make_shared<std::atomic<bool>>(false);
    engine->setAnalyzer([gate, secondStarted](const SortEngine&, const MediaItem& item,
                                              const SortOptions&, Pass1Watch& watch) {
        SortedFile file = SortEngine::freshFile(item);
        file.words = {"analysed"};
        watch.beginStep(item.id, "video frames");
        if (item.id == 0) {
            gate->wait(); // a decoder that never returns
        } else if (item.id == 1) {
            *secondStarted = true;
            // Passes through the switched-off step, doing other work, for longer than a look.
            EXPECT_TRUE(watch.isOff("video frames"));
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        return SortEngine::Analysis{SortEngine::Pending{file, std::nullopt}, nullptr};
    });
    SortOptions options({}, 3000, true, true);
    options.concurrency = 1;
    Recorder recorder;
    recorder.also = [&](const SortEvent& event) {
        // The next file starts as soon as the stuck one is given up, not when it returns.
        if (event.as<SortEvent::Analyzed>() && event.as<SortEvent::Analyzed>()->file.id == 1) {
            EXPECT_TRUE(*secondStarted);
        }
    };

    const SortRun run =
        engine->sort({source()}, options, std::nullopt, std::nullopt, recorder.sink());

    EXPECT_EQ(recorder.grammar(), "sxaaaof");
    EXPECT_EQ(recorder.events[1].as<SortEvent::Stalled>()->step, "video frames");
    const std::vector<SortedFile> files = recorder.analyzed();
    EXPECT_EQ(files[0].words, (std::vector<std::string>{"v1", "party"})); // the fallback
    EXPECT_EQ(files[0].category, Category::video(VideoType::broll));
    EXPECT_EQ(files[1].words, std::vector<std::string>{"analysed"});
    EXPECT_EQ(files[2].words, std::vector<std::string>{"analysed"});
    EXPECT_EQ(run.files.size(), 3u);
    EXPECT_EQ(home.logged("watchdog: a video was stuck in video frames for 1 s").size(), 1u);
    ASSERT_EQ(home.logged("pass 1: done").size(), 1u);
    EXPECT_NE(home.logged("pass 1: done").front().find(" · switched off: video frames"),
              std::string::npos);
    gate->open();
}

TEST_F(SortRunTest, StopAfterTheFirstFileWritesNothing) {
    for (int i = 0; i < 6; ++i)
        file("note " + std::to_string(i) + ".txt");
    auto engine = SortEngine::basic();
    Script script;
    engine->setAnalyzer(script.analyzer());
    std::stop_source stop;
    Recorder recorder;
    recorder.also = [&](const SortEvent& event) {
        if (event.as<SortEvent::Analyzed>())
            stop.request_stop();
    };
    const fs::path output = home / "out";
    SortOptions options({}, 3000, true, true);
    options.concurrency = 2;

    EXPECT_THROW(
        engine->sort({source()}, options, output, std::nullopt, recorder.sink(), stop.get_token()),
        Cancelled);
    EXPECT_EQ(recorder.grammar(), "sa");
    EXPECT_LE(script.order().size(), 3u); // the first, the one beside it, and no more
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(SortRunTest, OutputThatCannotBeWrittenFailsAfterPassOne) {
    file("a.txt");
    fixtures::writeBytes(home / "plain file", "x");
    auto engine = SortEngine::basic();
    Recorder recorder;
    EXPECT_THROW(engine->sort({source()}, SortOptions({}, 3000, true, true),
                              home / "plain file" / "out", std::nullopt, recorder.sink()),
                 FileSystemError);
    EXPECT_EQ(recorder.grammar(), "sa");
}

TEST_F(SortRunTest, NoWindowMeansNoAnalysis) {
    file("a.txt");
    auto engine = SortEngine::basic();
    SortOptions options({}, 3000, true, true);
    options.concurrency = 0;
    Recorder recorder;
    const SortRun run =
        engine->sort({source()}, options, home / "out", std::nullopt, recorder.sink());
    EXPECT_EQ(recorder.grammar(), "sof");
    EXPECT_TRUE(run.files.empty());
}

// Files that wait in analysis until the test lets each of them go.
struct Held {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::int64_t> waiting; // in analysis, in start order
    std::set<std::int64_t> released;
    std::vector<std::int64_t> releaseOrder;
    std::size_t reported = 0; // Analyzed events sent
    int inAnalysis = 0;
    int most = 0;

    SortEngine::Analyzer analyzer() {
        return [this](const SortEngine&, const MediaItem& item, const SortOptions&,
                      Pass1Watch& watch) {
            watch.beginStep(item.id, "document");
            {
                std::unique_lock hold(lock);
                most = std::max(most, ++inAnalysis);
                waiting.push_back(item.id);
                changed.notify_all();
                changed.wait(hold, [&] { return released.count(item.id) > 0; });
                --inAnalysis;
            }
            SortedFile file = SortEngine::fallback(item);
            file.words = {"held"};
            return SortEngine::Analysis{SortEngine::Pending{file, std::nullopt}, nullptr};
        };
    }

    void onEvent(const SortEvent& event) {
        if (!event.as<SortEvent::Analyzed>())
            return;
        std::lock_guard hold(lock);
        ++reported;
        changed.notify_all();
    }

    // Waits until every file let go is reported and `count` files are in analysis, then lets
    // the one that started last go.
    bool releaseLatestOnceFull(std::size_t count) {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(30), [&] {
                return reported == releaseOrder.size() && waiting.size() == count;
            }))
            return false;
        releaseOrder.push_back(waiting.back());
        released.insert(waiting.back());
        waiting.pop_back();
        changed.notify_all();
        return true;
    }
};

TEST_F(SortRunTest, WideWindowBoundsTheFilesInAnalysisAndReportsThemAsTheyFinish) {
    constexpr int files = 7;
    constexpr int window = 3;
    for (int i = 0; i < files; ++i)
        file("note " + std::to_string(i) + ".txt");
    auto engine = SortEngine::basic();
    Held held;
    engine->setAnalyzer(held.analyzer());
    SortOptions options({}, 3000, true, true);
    options.concurrency = window;
    Recorder recorder;
    recorder.also = [&](const SortEvent& event) {
        held.onEvent(event);
    };

    std::thread sorting(
        [&] { engine->sort({source()}, options, home / "out", std::nullopt, recorder.sink()); });
    for (int done = 0; done < files; ++done)
        ASSERT_TRUE(held.releaseLatestOnceFull(std::min(window, files - done)))
            << "the window did not fill after " << done << " files";
    sorting.join();

    EXPECT_EQ(held.most, window);
    EXPECT_EQ(recorder.grammar(), "saaaaaaaof");
    std::vector<std::int64_t> reported;
    for (const SortedFile& analysed : recorder.analyzed())
        reported.push_back(analysed.id);
    EXPECT_EQ(reported, held.releaseOrder);
    // Finishing last-started first really reorders the files.
    EXPECT_NE(held.releaseOrder, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(home.logged("pass 1: start").size(), 1u);
    EXPECT_NE(home.logged("pass 1: start").front().find(" · 3 at once · "), std::string::npos);
}

TEST_F(SortRunTest, HungStepInAWideWindowStallsOnceAndTheOthersGoOn) {
    for (int i = 0; i < 6; ++i)
        file("v" + std::to_string(i) + " clip.mp4");
    SortEngine::setStallLimit(1.0);
    auto engine = SortEngine::basic();
    auto gate = std::make_shared<Gate>();
    engine->setAnalyzer(
        [gate](const SortEngine&, const MediaItem& item, const SortOptions&, Pass1Watch& watch) {
            SortedFile file = SortEngine::freshFile(item);
            file.words = {"analysed"};
            watch.beginStep(item.id, "video frames");
            if (item.id == 0)
                gate->wait(); // a decoder that never returns
            return SortEngine::Analysis{SortEngine::Pending{file, std::nullopt}, nullptr};
        });
    SortOptions options({}, 3000, true, true);
    options.concurrency = 4;
    Recorder recorder;

    const SortRun run =
        engine->sort({source()}, options, std::nullopt, std::nullopt, recorder.sink());

    const std::string grammar = recorder.grammar();
    EXPECT_EQ(std::count(grammar.begin(), grammar.end(), 'x'), 1) << grammar;
    EXPECT_EQ(std::count(grammar.begin(), grammar.end(), 'a'), 6) << grammar;
    EXPECT_EQ(grammar.substr(grammar.size() - 2), "of");
    for (const SortedFile& analysed : recorder.analyzed()) {
        if (analysed.id == 0)
            EXPECT_EQ(analysed.words, (std::vector<std::string>{"v0", "clip"})); // the fallback
        else
            EXPECT_EQ(analysed.words, std::vector<std::string>{"analysed"});
    }
    EXPECT_EQ(run.files.size(), 6u);
    EXPECT_EQ(home.logged("watchdog: a video was stuck in video frames for 1 s").size(), 1u);
    gate->open();
}
