#include "engine/RefiningPass.h"

#include "analysis/AnalysisFakes.h"
#include "analysis/Describer.h"
#include "analysis/SpeechTranscriber.h"
#include "engine/EngineTestSupport.h"
#include "organizer/History.h"
#include "organizer/Naming.h"
#include "organizer/Placement.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace quorrel {
namespace {

using testing::ScriptedModel;
using testing::ScriptedWhisper;
using Pending = RefiningPass::Pending;
using Words = std::vector<std::string>;
namespace fs = std::filesystem;

// Replies by the width of the picture, which the fixture's thumbnails and frame strips set to
// 100 + the file's id.
std::shared_ptr<ScriptedModel> modelBy(std::map<int, std::string> replies,
                                       std::function<void(int id)> before = {}) {
    return std::make_shared<ScriptedModel>(
        [replies = std::move(replies), before](const std::string&, const RgbaImage& image) {
            const int id = image.width - 100;
            if (before)
                before(id);
            const auto it = replies.find(id);
            if (it == replies.end())
                throw Error("no reply scripted");
            return it->second;
        });
}

std::string photoReply(const std::string& category, const std::string& description) {
    return R"({"category": ")" + category + R"(", "description": ")" + description + R"("})";
}

std::string videoReply(const std::string& type, const std::string& description) {
    return R"({"type": ")" + type + R"(", "description": ")" + description + R"("})";
}

VideoHints hintsWith(bool speech, std::int64_t faces, double face, std::string transcript = "") {
    VideoHints hints;
    hints.hasSpeech = speech;
    hints.transcript = std::move(transcript);
    hints.framesWithFace = faces;
    hints.largestFace = face;
    return hints;
}

// Pass-1 results over real originals, written to a real output folder.
struct PassFixture {
    testing::PrivateHome home;
    fixtures::TempDir sources;
    fixtures::TempDir outputs;
    std::vector<Pending> pending;
    SortRun sorted;
    std::vector<SortEvent> events;
    std::set<std::string> unreadable; // file names whose sound cannot be read

    Pending& add(const std::string& name, MediaKind kind, Category category, Words words,
                 std::optional<VideoHints> hints = std::nullopt,
                 std::optional<std::int64_t> duplicateOf = std::nullopt) {
        const fs::path original = sources / name;
        fixtures::writeBytes(original, "bytes of " + name);
        struct stat st {};
        ::stat(original.c_str(), &st);
        const auto id = static_cast<std::int64_t>(pending.size());
        Pending entry{SortedFile(id, original, st.st_ino, kind, std::chrono::system_clock::now(),
                                 std::move(category), std::move(words), std::nullopt,
                                 std::move(hints), duplicateOf),
                      std::nullopt};
        if (kind == MediaKind::video)
            entry.triptych = std::vector<std::uint8_t>(static_cast<std::size_t>(100 + id), 1);
        pending.push_back(std::move(entry));
        return pending.back();
    }

    // Names and places every file as the sort run does before pass 2.
    void write(bool rename = true) {
        sorted.createdAt = std::chrono::system_clock::now();
        sorted.sources = {sources.path()};
        sorted.output = outputs / "2024-05-01 12.00";
        sorted.mode = SortMode::quick;
        sorted.files.clear();
        for (const Pending& entry : pending)
            sorted.files.push_back(entry.file);
        Organizer::assignNames(sorted.files, !rename);
        if (!rename)
            sorted.keepNames = true;
        Organizer::write(sorted);
    }

    RefiningPass::Sources seams() {
        RefiningPass::Sources s;
        s.audioSamples = [this](const fs::path& file, double seconds) {
            EXPECT_EQ(seconds, 25.0);
            if (unreadable.count(file.filename().string()))
                throw Error("no sound");
            return testing::loudSamples();
        };
        s.thumbnail = [this](const fs::path& file, int side) -> std::optional<RgbaImage> {
            EXPECT_EQ(side, 768);
            for (const Pending& entry : pending)
                if (entry.file.original == file && entry.file.original.extension() != ".bad")
                    return RgbaImage(static_cast<int>(100 + entry.file.id), 4);
            return std::nullopt;
        };
        s.decode = [](std::span<const std::uint8_t> bytes) -> std::optional<RgbaImage> {
            if (bytes.empty())
                return std::nullopt;
            return RgbaImage(static_cast<int>(bytes.size()), 2);
        };
        return s;
    }

    RefiningPass pass(std::shared_ptr<const SpeechTranscriber> speech,
                      std::vector<std::shared_ptr<const VisionLanguageModel>> models) {
        RefiningPass::Describers describers;
        for (auto& model : models)
            describers.push_back(std::make_shared<const Describer>(model, nullptr));
        return RefiningPass(std::move(speech), std::move(describers), seams());
    }

    SortRun run(const RefiningPass& pass, const SortOptions& options, std::stop_token stop = {},
                std::function<void(const SortEvent&)> also = {}) {
        return pass.run(
            sorted, pending, options,
            [&](SortEvent event) {
                if (also)
                    also(event);
                events.push_back(std::move(event));
            },
            stop);
    }

    // "naming 1/3", "refined 4", "finished".
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const SortEvent& event : events) {
            if (const auto* naming = event.as<SortEvent::Naming>())
                names.push_back("naming " + std::to_string(naming->done) + "/" +
                                std::to_string(naming->total));
            else if (const auto* refined = event.as<SortEvent::Refined>())
                names.push_back("refined " + std::to_string(refined->file.id));
            else if (event.as<SortEvent::Finished>())
                names.push_back("finished");
            else
                names.push_back("other");
        }
        return names;
    }
};

SortOptions options(std::vector<std::string> folders = {}, bool rename = true) {
    return SortOptions(std::move(folders), 3000, rename, true);
}

std::shared_ptr<const SpeechTranscriber>
transcriber(std::vector<SpeechToTextEngine::Result> results, int speechWindows, int windows,
            std::shared_ptr<ScriptedWhisper::Script> script = nullptr) {
    if (!script)
        script = std::make_shared<ScriptedWhisper::Script>();
    script->results = std::move(results);
    return std::make_shared<const SpeechTranscriber>("/models/whisper", "/models/tokenizer",
                                                     ScriptedWhisper::factory(script),
                                                     testing::speechShare(speechWindows, windows));
}

const SortedFile& fileWithId(const SortRun& run, std::int64_t id) {
    for (const SortedFile& file : run.files)
        if (file.id == id)
            return file;
    throw std::runtime_error("no such file");
}

TEST(RefiningPass, WithoutCandidatesOrRefineItOnlyFinishes) {
    PassFixture f;
    f.add("shot.png", MediaKind::photo, Category::screenshots(), {"shot"});
    f.add("copy.jpg", MediaKind::photo, Category::theme(Theme::travel), {"copy"}, std::nullopt, 0);
    f.add("song.mp3", MediaKind::audio, Category::music(), {"song"});
    f.add("notes.pdf", MediaKind::document, Category::files(FileGroup::documents), {"notes"});
    f.add("talk.mp4", MediaKind::video, Category::video(VideoType::talkingHead), {"talk"},
          hintsWith(true, 3, 0.1, "we talk about many things here"));
    f.add("old.mp4", MediaKind::video, Category::video(VideoType::broll), {"old"},
          hintsWith(true, 0, 0, "already has a transcript"), 4);
    f.write();
    const auto model = modelBy({});
    const RefiningPass pass =
        f.pass(transcriber({{"some words in here", "en", {}}}, 1, 1), {model});
    for (const SortedFile& file : f.sorted.files)
        EXPECT_FALSE(pass.isCandidate(file)) << file.original;

    const SortRun result = f.run(pass, options());
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"finished"}));
    EXPECT_EQ(result.files, f.sorted.files);
    EXPECT_TRUE(f.home.logged("pass 2").empty());
}

TEST(RefiningPass, RefineOffSkipsThePass) {
    PassFixture f;
    f.add("beach.jpg", MediaKind::photo, Category::theme(Theme::other), {"beach"});
    f.write();
    const auto model = modelBy({{0, photoReply("Travel", "beach at sunset")}});
    const RefiningPass pass = f.pass(nullptr, {model});
    EXPECT_TRUE(pass.isCandidate(f.pending[0].file));
    SortOptions off = options();
    off.refine = false;
    f.run(pass, off);
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"finished"}));
    EXPECT_TRUE(model->calls().empty());
    EXPECT_TRUE(f.home.logged("pass 2").empty());
}

TEST(RefiningPass, TranscriberAloneDecidesTheTypeByRule) {
    struct Case {
        std::string name;
        std::string text;
        int speechWindows; // of 4
        VideoHints hints;
        VideoType type;
        Words words;
    };
    const Words nameWords = {"clip", "one"};
    const std::vector<Case> cases = {
        {"without speech: b-roll, words kept", "thank you", 0, hintsWith(true, 3, 0.2),
         VideoType::broll, nameWords},
        {"confident talking head", "today we cook pasta together at home", 4,
         hintsWith(true, 3, 0.05), VideoType::talkingHead,
         Words{"today", "we", "cook", "pasta", "together", "at"}},
        {"two large face frames: talking head", "today we cook pasta", 4, hintsWith(true, 2, 0.03),
         VideoType::talkingHead, Words{"today", "we", "cook", "pasta"}},
        {"one face frame: voiceover", "today we cook pasta", 4, hintsWith(true, 1, 0.5),
         VideoType::voiceover, Words{"today", "we", "cook", "pasta"}},
    };
    for (const Case& c : cases) {
        PassFixture f;
        // Voiceover and b-roll alternate so that every case changes the category.
        const VideoType before =
            c.type == VideoType::voiceover ? VideoType::broll : VideoType::voiceover;
        f.add("photo.jpg", MediaKind::photo, Category::theme(Theme::other), {"photo"});
        f.add("clip one.mp4", MediaKind::video, Category::video(before), nameWords, c.hints);
        f.write();
        const RefiningPass pass = f.pass(transcriber({{c.text, "en", {}}}, c.speechWindows, 4), {});
        EXPECT_EQ(pass.window(), 1u);
        EXPECT_FALSE(pass.isCandidate(f.pending[0].file)) << "photos need a describer";

        const SortRun result = f.run(pass, options());
        EXPECT_EQ(f.eventNames(),
                  (std::vector<std::string>{"naming 0/1", "naming 1/1", "refined 1", "finished"}))
            << c.name;
        const SortedFile& video = fileWithId(result, 1);
        EXPECT_EQ(video.category, Category::video(c.type)) << c.name;
        EXPECT_EQ(video.words, c.words) << c.name;
        ASSERT_TRUE(video.label && video.hints);
        EXPECT_EQ(video.label->category, rawValue(c.type));
        EXPECT_EQ(video.label->source, Label::Source::rule);
        EXPECT_EQ(video.label->words, c.words);
        EXPECT_FALSE(video.label->raw || video.label->modelCategory);
        EXPECT_EQ(video.hints->hasSpeech, c.speechWindows > 0) << c.name;
        EXPECT_EQ(video.hints->transcript, c.speechWindows > 0 ? c.text : "") << c.name;
        EXPECT_EQ(video.hints->language, "en");
        EXPECT_EQ(video.hints->framesWithFace, c.hints.framesWithFace);
        // Placed at its new path, and the record says so.
        EXPECT_EQ(video.relativePath.substr(0, video.relativePath.find('/')),
                  std::string(rawValue(c.type)));
        EXPECT_TRUE(fs::exists(result.output / video.relativePath)) << video.relativePath;
        EXPECT_EQ(fileWithId(Organizer::load(result.output), 1).relativePath, video.relativePath);
        EXPECT_EQ(f.home.logged("pass 2: start"),
                  (std::vector<std::string>{"pass 2: start · 1 files"}));
        const auto done = f.home.logged("pass 2: done in ");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].substr(done[0].size() - 2), " s");
    }
}

TEST(RefiningPass, UnreadableSoundOrFailingTranscriptionKeepsTheFile) {
    for (const bool engineFails : {false, true}) {
        PassFixture f;
        f.add("clip.mp4", MediaKind::video, Category::video(VideoType::voiceover), {"clip"},
              hintsWith(true, 0, 0));
        f.unreadable = engineFails ? std::set<std::string>{} : std::set<std::string>{"clip.mp4"};
        f.write();
        auto script = std::make_shared<ScriptedWhisper::Script>();
        script->fail = engineFails;
        const RefiningPass pass = f.pass(transcriber({}, 1, 1, script), {});
        const SortRun result = f.run(pass, options());
        EXPECT_EQ(f.eventNames(),
                  (std::vector<std::string>{"naming 0/1", "naming 1/1", "finished"}));
        EXPECT_EQ(result.files, f.sorted.files);
        EXPECT_EQ(script->calls, engineFails ? 1 : 0);
    }
}

TEST(RefiningPass, DescribersTakeCandidatesInRotation) {
    // Three photos, two describers: the first two go to describers 0 and 1; the third to
    // describer 1 whichever of them finishes first.
    for (const int firstToFinish : {0, 1}) {
        PassFixture f;
        for (int i = 0; i < 3; ++i)
            f.add("p" + std::to_string(i) + ".jpg", MediaKind::photo, Category::theme(Theme::other),
                  {"photo"});
        f.write();
        testing::Gate oneFinished;
        std::vector<std::shared_ptr<ScriptedModel>> models;
        for (int d = 0; d < 2; ++d) {
            std::map<int, std::string> replies;
            for (int id = 0; id < 3; ++id)
                replies[id] = photoReply("Work", "desk number " + std::to_string(id));
            models.push_back(modelBy(replies, [&, d](int id) {
                if (d != firstToFinish && id < 2)
                    oneFinished.wait();
            }));
        }
        const RefiningPass pass = f.pass(nullptr, {models[0], models[1]});
        EXPECT_EQ(pass.window(), 2u);
        const SortRun result = f.run(pass, options(), {}, [&](const SortEvent& event) {
            if (const auto* naming = event.as<SortEvent::Naming>(); naming && naming->done == 1)
                oneFinished.open();
        });

        // Which candidates each describer got; one describer may hold two at once, so the
        // order in which it recorded them is not fixed.
        auto widths = [](const ScriptedModel& model) {
            std::vector<int> ids;
            for (const auto& call : model.calls())
                ids.push_back(call.width - 100);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        EXPECT_EQ(widths(*models[0]), (std::vector<int>{0})) << firstToFinish;
        EXPECT_EQ(widths(*models[1]), (std::vector<int>{1, 2})) << firstToFinish;
        const std::vector<std::string> names = f.eventNames();
        ASSERT_EQ(names.size(), 8u);
        EXPECT_EQ(names[0], "naming 0/3");
        EXPECT_EQ(names[1], "naming 1/3");
        EXPECT_EQ(names[2], "refined " + std::to_string(firstToFinish));
        EXPECT_EQ(names[3], "naming 2/3");
        EXPECT_EQ(names[7], "finished");
        for (int id = 0; id < 3; ++id) {
            const SortedFile& file = fileWithId(result, id);
            EXPECT_EQ(file.category, Category::theme(Theme::work));
            EXPECT_EQ(file.words, (Words{"desk", "number", std::to_string(id)}));
            ASSERT_TRUE(file.label);
            EXPECT_EQ(file.label->source, Label::Source::vlm);
        }
        // Renamed in their new folder, the old one gone.
        EXPECT_EQ(fileWithId(result, 2).relativePath, "Work/Work_03_desk-number-2.jpg");
        EXPECT_TRUE(fs::exists(result.output / "Work/Work_03_desk-number-2.jpg"));
        EXPECT_FALSE(fs::exists(result.output / "Other"));
    }
}

TEST(RefiningPass, PhotoCategoriesFromTheLabel) {
    PassFixture f;
    const std::vector<std::string> folders = {"Dogs", "Receipts"};
    f.add("a.jpg", MediaKind::photo, Category::theme(Theme::other), {"a"}); // names a folder
    f.add("b.jpg", MediaKind::photo, Category::custom("Dogs"), {"b"});      // Other
    f.add("c.jpg", MediaKind::photo, Category::custom("Dogs"), {"puppy", "on", "grass"});
    f.add("d.bad", MediaKind::photo, Category::custom("Dogs"), {"d"}); // no thumbnail
    f.add("e.jpg", MediaKind::photo, Category::custom("Dogs"), {"e"}); // the describer fails
    f.write();
    const auto model = modelBy({{0, photoReply("receipts", "paper receipt from shop")},
                                {1, photoReply("Other", "blue sky over roofs")},
                                {2, photoReply("Dogs", "puppy on grass")}});
    const RefiningPass pass = f.pass(nullptr, {model});
    const SortRun result = f.run(pass, options(folders));
    EXPECT_EQ(fileWithId(result, 0).category, Category::custom("Receipts"));
    EXPECT_EQ(fileWithId(result, 1).category, Category::theme(Theme::other));
    EXPECT_EQ(fileWithId(result, 1).words, (Words{"blue", "sky", "over", "roofs"}));
    // Same category and words: not reported, although the label is new.
    EXPECT_EQ(fileWithId(result, 2).category, Category::custom("Dogs"));
    EXPECT_FALSE(fileWithId(result, 2).label);
    // Unchanged, though renumbered in their folder now that others left it.
    for (const std::int64_t id : {3, 4}) {
        const SortedFile& file = fileWithId(result, id);
        EXPECT_EQ(file.category, Category::custom("Dogs"));
        EXPECT_EQ(file.words, f.pending[id].file.words);
        EXPECT_FALSE(file.label);
        EXPECT_TRUE(fs::exists(result.output / file.relativePath)) << file.relativePath;
    }
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"naming 0/5", "naming 1/5", "refined 0",
                                                        "naming 2/5", "refined 1", "naming 3/5",
                                                        "naming 4/5", "naming 5/5", "finished"}));
}

TEST(RefiningPass, VideosKeepTheirCustomFolder) {
    PassFixture f;
    // Not confident (one face frame): a candidate.
    f.add("a.mp4", MediaKind::video, Category::custom("Clips"), {"a"}, hintsWith(false, 1, 0.1));
    f.add("b.mp4", MediaKind::video, Category::custom("Clips"), {"harbour", "at", "dusk"},
          hintsWith(false, 1, 0.1));
    f.add("c.mp4", MediaKind::video, Category::video(VideoType::voiceover), {"c"});
    f.write();
    const auto model = modelBy({{0, videoReply("Talking head", "man talks to camera")},
                                {1, videoReply("B-roll", "harbour at dusk")},
                                {2, videoReply("B-roll", "waves on the rocks")}});
    const RefiningPass pass = f.pass(nullptr, {model});
    for (const Pending& entry : f.pending)
        EXPECT_TRUE(pass.isCandidate(entry.file));
    const SortRun result = f.run(pass, options({"Clips"}));
    const SortedFile& a = fileWithId(result, 0);
    EXPECT_EQ(a.category, Category::custom("Clips"));
    EXPECT_EQ(a.words, (Words{"man", "talks", "to", "camera"}));
    ASSERT_TRUE(a.label);
    EXPECT_EQ(a.label->category, "B-roll"); // no speech in the hints
    EXPECT_EQ(fileWithId(result, 1), f.sorted.files[1]);
    EXPECT_EQ(fileWithId(result, 2).category, Category::video(VideoType::broll));
    EXPECT_EQ(f.eventNames(),
              (std::vector<std::string>{"naming 0/3", "naming 1/3", "refined 0", "naming 2/3",
                                        "naming 3/3", "refined 2", "finished"}));
    // The frame strip the describer saw is the pending one's, decoded.
    EXPECT_EQ(model->calls().at(0).width, 100);
    EXPECT_EQ(model->calls().at(0).maxSide, 672);
}

TEST(RefiningPass, TranscriptThenDescriberWhenTheRulesAreNotSure) {
    PassFixture f;
    f.add("cook.mp4", MediaKind::video, Category::video(VideoType::broll), {"cook"},
          hintsWith(true, 1, 0.2));
    f.write();
    const auto model = modelBy({{0, videoReply("Talking head", "cooking show intro")}});
    const RefiningPass pass =
        f.pass(transcriber({{"today we cook pasta at home", "it", {}}}, 4, 4), {model});
    const SortRun result = f.run(pass, options());
    const SortedFile& video = fileWithId(result, 0);
    EXPECT_EQ(video.category, Category::video(VideoType::talkingHead));
    EXPECT_EQ(video.words, (Words{"cooking", "show", "intro"}));
    EXPECT_EQ(video.hints->transcript, "today we cook pasta at home");
    EXPECT_EQ(video.hints->language, "it");
    const std::string prompt = model->calls().at(0).prompt;
    EXPECT_NE(prompt.find("First words heard: \"today we cook pasta at home\""), std::string::npos);
}

TEST(RefiningPass, KeepNamesMovesOnlyFolders) {
    PassFixture f;
    f.add("IMG_0001.jpg", MediaKind::photo, Category::theme(Theme::other), {"img"});
    f.write(false);
    const auto model = modelBy({{0, photoReply("Nature", "misty forest trail")}});
    const SortRun result = f.run(f.pass(nullptr, {model}), options({}, false));
    EXPECT_EQ(fileWithId(result, 0).relativePath, "Nature/IMG_0001.jpg");
    EXPECT_TRUE(fs::exists(result.output / "Nature/IMG_0001.jpg"));
    EXPECT_FALSE(fs::exists(result.output / "Other/IMG_0001.jpg"));
}

TEST(RefiningPass, CancellationStopsAtTheNextFinishedCandidate) {
    PassFixture f;
    for (int i = 0; i < 3; ++i)
        f.add("p" + std::to_string(i) + ".jpg", MediaKind::photo, Category::theme(Theme::other),
              {"photo"});
    f.write();
    const auto model = modelBy({{0, photoReply("Work", "desk with laptop")},
                                {1, photoReply("Work", "desk with laptop")},
                                {2, photoReply("Work", "desk with laptop")}});
    std::stop_source stop;
    const RefiningPass pass = f.pass(nullptr, {model});
    EXPECT_THROW(f.run(pass, options(), stop.get_token(),
                       [&](const SortEvent& event) {
                           if (const auto* naming = event.as<SortEvent::Naming>();
                               naming && naming->done == 1)
                               stop.request_stop();
                       }),
                 Cancelled);
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"naming 0/3", "naming 1/3", "refined 0"}));
    EXPECT_EQ(model->calls().size(), 1u);
    EXPECT_EQ(f.home.logged("pass 2: done in ").size(), 1u);
    // Nothing was renamed.
    EXPECT_EQ(Organizer::load(f.sorted.output).files, f.sorted.files);
}

TEST(RefiningPass, FailedRenamesEndThePassAfterTheClosingLine) {
    PassFixture f;
    f.add("a.jpg", MediaKind::photo, Category::theme(Theme::other), {"a"});
    f.write();
    fs::remove(f.sorted.output / f.sorted.files[0].relativePath); // the placed entry is gone
    const auto model = modelBy({{0, photoReply("Nature", "misty forest trail")}});
    EXPECT_THROW(f.run(f.pass(nullptr, {model}), options()), Error);
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"naming 0/1", "naming 1/1", "refined 0"}));
    EXPECT_EQ(f.home.logged("pass 2: done in ").size(), 1u);
}

TEST(RefiningPass, KeepIfChangedAndMerge) {
    const SortedFile before(1, "/a.jpg", 1, MediaKind::photo, Date{}, Category::theme(Theme::other),
                            {"a", "b"});
    SortedFile labelled = before;
    labelled.label = Label{};
    labelled.hints = VideoHints{};
    EXPECT_FALSE(RefiningPass::keepIfChanged(labelled, before));
    SortedFile reordered = before;
    reordered.words = {"b", "a"};
    EXPECT_TRUE(RefiningPass::keepIfChanged(reordered, before));
    SortedFile moved = before;
    moved.category = Category::theme(Theme::work);
    EXPECT_TRUE(RefiningPass::keepIfChanged(moved, before));

    SortedFile other(2, "/b.jpg", 2, MediaKind::photo, Date{}, Category::theme(Theme::other), {});
    const auto merged = RefiningPass::mergeRefined({other, before}, {{1, moved}, {7, moved}});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].id, 2);
    EXPECT_EQ(merged[1].category, Category::theme(Theme::work));
}

} // namespace
} // namespace quorrel
