/*
 * Checks how one file gets its answer, at three levels: the fallback made from the item alone, a
 * direct call of analyze, and watched, which runs an analysis under a time limit and turns a hang
 * or an exception into that same fallback. The levels share a Pass1Watch, which records the step
 * each file is in and which steps are switched off, so a step switched off beforehand is skipped
 * by later calls. Replacement steps or a replacement analyzer have to be set on the engine before
 * the call that should use them. expectNameLabel describes the answer made from a name, and the
 * tests compare the fallback, switched-off, swapped, hung and failed cases with it.
 */
#include "engine/SortEngine.h"
#include "engine/Watchdog.h"

#include "catalogue/MediaScanner.h"
#include "engine/EngineTestSupport.h"
#include "platform/text/TextFold.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

using namespace quorrel;
using fixtures::TempDir;
using quorrel::testing::Gate;
using quorrel::testing::PrivateHome;
using Words = std::vector<std::string>;

namespace {

// An item as the scan makes it: a file that exists has its own device and inode, and only that
// file is analysed.
MediaItem itemAt(const std::filesystem::path& url, MediaKind kind, std::int64_t id = 5) {
    MediaItem item;
    item.id = id;
    item.url = url;
    item.kind = kind;
    // A path that does not exist keeps this value, so the fallback test can still see an inode
    // carried over to the sorted file.
    item.inode = 77;
    if (struct stat st{}; ::stat(url.c_str(), &st) == 0) {
        item.device = st.st_dev;
        item.inode = st.st_ino;
    }
    item.date = Date(std::chrono::seconds(1'700'000'000));
    return item;
}

// The whole shape of an answer made from a name: the label repeats the category's folder and the
// words, its source is rule, and no model or hint data is set. ASSERT_TRUE returns from this
// helper alone, so the calling test goes on after a missing label.
void expectNameLabel(const SortedFile& file, const Category& category, const Words& words) {
    EXPECT_EQ(file.category, category) << file.original;
    EXPECT_EQ(file.words, words) << file.original;
    ASSERT_TRUE(file.label) << file.original;
    EXPECT_EQ(file.label->category, category.folderName());
    EXPECT_EQ(file.label->words, words);
    EXPECT_EQ(file.label->source, Label::Source::rule);
    EXPECT_FALSE(file.label->raw);
    EXPECT_FALSE(file.label->modelCategory);
    EXPECT_FALSE(file.hints);
    // Analysis does not place files: the path stays empty and the link pending until the sort
    // organizes them.
    EXPECT_TRUE(file.relativePath.empty());
    EXPECT_EQ(file.link, SortedFile::LinkKind::pending);
}

SortOptions noFolders() {
    return SortOptions({}, 3000, true, true);
}

} // namespace

TEST(SortEngineFallback, KindDefaultsAndBaseNameWords) {
    struct Case {
        std::string name;
        MediaKind kind;
        bool screenshot;
        bool duplicate;
        Category category;
        Words words;
    };
    // Words are the lowercased parts of the name without its extension: "clip_001.mov" splits at
    // the underscore and keeps the zeros, and "---.mp4" leaves no words at all. The screenshot and
    // duplicate flags win over the photo default, and .PDF in capitals still counts as a document.
    const std::vector<Case> cases = {
        {"Beach Day.JPG",
         MediaKind::photo,
         false,
         false,
         Category::theme(Theme::other),
         {"beach", "day"}},
        {"Screen Shot 2024.png",
         MediaKind::photo,
         true,
         false,
         Category::screenshots(),
         {"screen", "shot", "2024"}},
        {"clip_001.mov",
         MediaKind::video,
         false,
         false,
         Category::video(VideoType::broll),
         {"clip", "001"}},
        {"Door Knock.wav", MediaKind::audio, false, false, Category::sounds(), {"door", "knock"}},
        {"Annual Report.PDF",
         MediaKind::document,
         false,
         false,
         Category::files(FileGroup::documents),
         {"annual", "report"}},
        {"setup.weird",
         MediaKind::document,
         false,
         false,
         Category::files(FileGroup::other),
         {"setup"}},
        {"Beach Day copy.jpg",
         MediaKind::photo,
         false,
         true,
         Category::duplicates(),
         {"beach", "day", "copy"}},
        {"---.mp4", MediaKind::video, false, false, Category::video(VideoType::broll), {}},
    };
    for (const Case& c : cases) {
        MediaItem item = itemAt("/photos/" + c.name, c.kind);
        item.isScreenshot = c.screenshot;
        if (c.duplicate)
            item.duplicateOf = 1;
        const SortedFile file = SortEngine::fallback(item);
        expectNameLabel(file, c.category, c.words);
        EXPECT_EQ(file.id, item.id);
        EXPECT_EQ(file.original, item.url);
        EXPECT_EQ(file.inode, item.inode);
        EXPECT_EQ(file.kind, item.kind);
        EXPECT_EQ(file.date, item.date);
        EXPECT_EQ(file.duplicateOf, item.duplicateOf);
    }
}

TEST(SortEngineAnalyze, DuplicatesAreNotAnalysedButAPhotoIsStillDecodedUnderWatch) {
    TempDir dir;
    ASSERT_TRUE(fixtures::saveImage(fixtures::solidImage(600, 300, 0x3366ccff), dir / "a.jpg"));
    // Text under a video's name is enough here, because a duplicate video is answered without
    // starting a step.
    fixtures::writeBytes(dir / "b.mp4", "not a clip");
    auto engine = SortEngine::basic();

    MediaItem photo = itemAt(dir / "a.jpg", MediaKind::photo, 2);
    // Marked by hand; no item with id 1 has to exist.
    photo.duplicateOf = 1;
    Pass1Watch watch;
    SortEngine::Analysis result = engine->analyze(photo, noFolders(), watch);
    EXPECT_EQ(result.pending.file.category, Category::duplicates());
    EXPECT_FALSE(result.pending.file.label);
    EXPECT_TRUE(result.pending.file.words.empty());
    EXPECT_FALSE(result.pending.triptych);
    ASSERT_TRUE(result.thumbnail);
    // The longer side is brought to 256 and the other follows in proportion: 300 * 256 / 600 =
    // 128.
    EXPECT_EQ(result.thumbnail->width, 256);
    EXPECT_EQ(result.thumbnail->height, 128);
    // The decode is a watched step, so a decoder that hangs here is given up like any other.
    ASSERT_TRUE(watch.current(photo.id));
    // analyze called directly leaves its last step in the watch, which is how the test can read it
    // afterwards; watched clears it when the file is done.
    EXPECT_EQ(watch.current(photo.id)->step, "decode");

    // Once decoding is off, the duplicate is not read at all.
    Pass1Watch off;
    off.switchOff("decode");
    result = engine->analyze(photo, noFolders(), off);
    EXPECT_EQ(result.pending.file.category, Category::duplicates());
    EXPECT_FALSE(result.thumbnail);
    EXPECT_FALSE(off.current(photo.id));

    MediaItem video = itemAt(dir / "b.mp4", MediaKind::video, 3);
    video.duplicateOf = 1;
    // A new watch with every step on, so an empty current() below means that the video began no
    // step, not that one was switched off.
    Pass1Watch quiet;
    result = engine->analyze(video, noFolders(), quiet);
    EXPECT_EQ(result.pending.file.category, Category::duplicates());
    EXPECT_FALSE(result.thumbnail);
    EXPECT_FALSE(result.pending.file.label);
    EXPECT_FALSE(quiet.current(video.id));
}

TEST(SortEngineAnalyze, AudioAndDocumentStepsAndTheirSwitchedOffFallback) {
    TempDir dir;
    // 8000 * 12 zero samples make 12 seconds of silence at 8000 a second. The expected words come
    // from the two texts at the end, not from the file name, which would give "song".
    fixtures::writeWav(dir / "song.wav", 8000, {std::vector<float>(8000 * 12)}, "Blue Moon",
                       "Night Owls");
    // The content is no real DOCX, so the test shows that the document step still runs and the
    // capital extension still decides the category.
    fixtures::writeBytes(dir / "TAX RETURN.DOCX", "not really a docx");
    auto engine = SortEngine::basic();
    const MediaItem song = itemAt(dir / "song.wav", MediaKind::audio, 1);
    const MediaItem document = itemAt(dir / "TAX RETURN.DOCX", MediaKind::document, 2);

    Pass1Watch watch;
    SortEngine::Analysis result = engine->analyze(song, noFolders(), watch);
    EXPECT_EQ(result.pending.file.category, Category::music());
    EXPECT_EQ(result.pending.file.words, (Words{"blue", "moon", "night", "owls"}));
    EXPECT_FALSE(result.thumbnail);
    // The watch keeps steps by item id, so the two items sharing it need different ids.
    EXPECT_EQ(watch.current(song.id)->step, "audio");
    result = engine->analyze(document, noFolders(), watch);
    EXPECT_EQ(result.pending.file.category, Category::files(FileGroup::documents));
    EXPECT_EQ(watch.current(document.id)->step, "document");

    Pass1Watch off;
    off.switchOff("audio");
    off.switchOff("document");
    result = engine->analyze(song, noFolders(), off);
    // With the audio step off the title and artist are not read, so the same file turns from music
    // into a sound named after its file.
    expectNameLabel(result.pending.file, Category::sounds(), {"song"});
    result = engine->analyze(document, noFolders(), off);
    expectNameLabel(result.pending.file, Category::files(FileGroup::documents), {"tax", "return"});
    EXPECT_FALSE(off.current(song.id));
    EXPECT_FALSE(off.current(document.id));
}

// A source replaced after the scan by a link to a file outside the sources, before its analysis
// or just as its picture is read: the outside file is never read, so none of its words reach
// the answer (which the record keeps and the sort command prints) nor stderr, and the file gets
// the answer of its name.
TEST(SortEngineAnalyze, ASourceSwappedForALinkIsNeverRead) {
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "outside");
    fixtures::writeBytes(dir / "in/notes.txt", "Shopping list for the weekend\n");
    fixtures::writeBytes(dir / "outside/secret.txt", "Quarterly salary figures confidential\n");
    // The two pictures have opposite shapes, 600 by 300 and 300 by 600, so the recorded size tells
    // which one was read.
    ASSERT_TRUE(fixtures::saveImage(fixtures::solidImage(600, 300, 0x3366ccff), dir / "in/a.jpg"));
    ASSERT_TRUE(
        fixtures::saveImage(fixtures::solidImage(300, 600, 0xcc3366ff), dir / "outside/b.jpg"));
    // The old file is removed first because create_symlink fails when the name is already taken.
    const auto swap = [&](const std::string& name, const std::string& outside) {
        std::filesystem::remove(dir / "in" / name);
        std::filesystem::create_symlink(dir / "outside" / outside, dir / "in" / name);
    };

    auto engine = SortEngine::basic();
    StepAnalysers analysers = engine->stepAnalysers();
    const auto decode = analysers.thumbnail;
    bool swapAsRead = false;
    std::vector<std::pair<int, int>> decoded;
    analysers.thumbnail = [&](const std::filesystem::path& file,
                              const std::filesystem::path& contents, int side) {
        // exchange reads the flag and clears it in one go, so a set flag swaps the file for a
        // single decode. The swap happens after analyze has called the step and before the real
        // decoder reads.
        if (std::exchange(swapAsRead, false))
            swap("a.jpg", "b.jpg");
        std::optional<RgbaImage> picture = decode(file, contents, side);
        // A decode that gives no picture is recorded as 0 by 0, so it cannot pass for either
        // image.
        decoded.emplace_back(picture ? picture->width : 0, picture ? picture->height : 0);
        return picture;
    };
    engine->setStepAnalysers(analysers);

    // Both items are made before a swap, so they carry the device and inode of the original files,
    // which is what a swapped name no longer matches.
    const std::optional<MediaItem> notes = MediaScanner::makeItem(1, dir / "in/notes.txt", true);
    const std::optional<MediaItem> photo = MediaScanner::makeItem(2, dir / "in/a.jpg", true);
    ASSERT_TRUE(notes && photo);
    Pass1Watch watch;
    // The untouched file is read first, which shows that its words normally come from its content.
    // The plain "notes" expected after the swap then means that the content was not used.
    const SortEngine::Analysis read = engine->analyze(*notes, noFolders(), watch);
    EXPECT_EQ(read.pending.file.words, (Words{"shopping", "list", "for", "the", "weekend"}));

    ::testing::internal::CaptureStderr();
    swap("notes.txt", "secret.txt");
    const SortEngine::Analysis swapped = engine->analyze(*notes, noFolders(), watch);
    swapAsRead = true;
    const SortEngine::Analysis swappedAsRead = engine->analyze(*photo, noFolders(), watch);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();

    expectNameLabel(swapped.pending.file, Category::files(FileGroup::documents), {"notes"});
    // The picture decoded is the scanned one, read through the descriptor checked before.
    EXPECT_EQ(decoded, (std::vector<std::pair<int, int>>{{600, 300}}));
    expectNameLabel(swappedAsRead.pending.file, Category::theme(Theme::other), {"a"});
    // The decode itself succeeded, yet its picture is dropped along with the rest and the name
    // gives the answer.
    EXPECT_FALSE(swappedAsRead.thumbnail);
    // The output is lowercased before the search, since the outside file writes "Quarterly" with a
    // capital.
    for (const char* word : {"quarterly", "salary", "figures", "confidential"})
        EXPECT_EQ(TextFold::lowercased(stderrText).find(word), std::string::npos) << stderrText;
}

TEST(SortEngineWatched, HungStepGivesTheFallbackAndTheLateAnswerIsDropped) {
    PrivateHome home;
    auto engine = SortEngine::basic();
    // The analysis goes on after watched has returned, so the gate and the flag are shared with it
    // and captured by value.
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    engine->setAnalyzer([gate, finished](const SortEngine&, const MediaItem& item,
                                         const SortOptions&, Pass1Watch& watch) {
        // The step has to be announced before the wait: its name is what the stall callback, the
        // log and the switch-off report.
        watch.beginStep(item.id, "video frames");
        gate->wait();
        SortEngine::Analysis late{SortEngine::Pending{SortEngine::freshFile(item), {}}, {}};
        late.pending.file.words = {"late"};
        *finished = true;
        return late;
    });
    auto watch = std::make_shared<Pass1Watch>();
    // A limit of 0.3 s keeps the test short, as the analysis cannot end before the gate opens.
    auto watchdog = std::make_shared<Watchdog>(watch, 0.3);
    auto options = std::make_shared<const SortOptions>(noFolders());
    std::vector<std::string> stalls;

    const MediaItem clip = itemAt("/clips/Party Night.mp4", MediaKind::video, 9);
    SortEngine::Analysis answer = engine->watched(
        clip, options, watchdog, [&](const std::string& s) { stalls.push_back(s); });
    expectNameLabel(answer.pending.file, Category::video(VideoType::broll), {"party", "night"});
    EXPECT_FALSE(answer.thumbnail);
    EXPECT_FALSE(answer.pending.triptych);
    EXPECT_EQ(stalls, std::vector<std::string>{"video frames"});
    EXPECT_TRUE(watch->isOff("video frames"));
    EXPECT_EQ(home.logged("watchdog: a video was stuck in video frames for ").size(), 1u);
    // Checked before the gate opens: watched has answered while the analysis is still blocked.
    EXPECT_FALSE(*finished);

    gate->open();
    // Waits at most 500 * 2 ms = 1 s and stops as soon as the late analysis is through. Its
    // answer, with the word "late", reaches nobody.
    for (int i = 0; i < 500 && !*finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(*finished);
}

TEST(SortEngineWatched, QuickAnswerWinsAndAnEscapingErrorBecomesTheFallback) {
    auto engine = SortEngine::basic();
    engine->setAnalyzer([](const SortEngine&, const MediaItem& item, const SortOptions&,
                           Pass1Watch& watch) -> SortEngine::Analysis {
        watch.beginStep(item.id, "document");
        // Thrown after the step has begun, so the failing file also has a step open that must be
        // closed and counted.
        if (item.id == 2)
            throw std::runtime_error("reader blew up");
        SortedFile file = SortEngine::freshFile(item);
        file.words = {"quick"};
        return {SortEngine::Pending{file, {}}, {}};
    });
    auto watch = std::make_shared<Pass1Watch>();
    // With 20 s to spare neither file can be taken for a hang, so the fallback below comes from
    // the exception alone.
    auto watchdog = std::make_shared<Watchdog>(watch, 20.0);
    auto options = std::make_shared<const SortOptions>(noFolders());
    bool stalled = false;
    auto onStall = [&](const std::string&) {
        stalled = true;
    };

    SortEngine::Analysis quick =
        engine->watched(itemAt("/docs/a.txt", MediaKind::document, 1), options, watchdog, onStall);
    EXPECT_EQ(quick.pending.file.words, Words{"quick"});
    SortEngine::Analysis failed = engine->watched(
        itemAt("/docs/notes 2.txt", MediaKind::document, 2), options, watchdog, onStall);
    expectNameLabel(failed.pending.file, Category::files(FileGroup::documents), {"notes", "2"});
    EXPECT_FALSE(stalled);
    // Both files left the watch with their step counted.
    EXPECT_FALSE(watch->current(1));
    EXPECT_FALSE(watch->current(2));
    // One step per file, and the one that ended in an exception counts as well.
    EXPECT_EQ(watch->totals().at("document").count, 2);
}
