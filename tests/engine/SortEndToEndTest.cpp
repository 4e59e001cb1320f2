// Whole sorts with the basic engine over generated photos, videos, audio and documents, read
// back from disk.

#include "engine/SortEngine.h"

#include "engine/EngineTestSupport.h"
#include "organizer/RunRecord.h"
#include "support/DocumentFixtures.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

using namespace quorrel;
using quorrel::testing::Gate;
using quorrel::testing::PrivateHome;
namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

// The script's output is thrown away, so its exit status is the one result: zero means the file
// was made. The single quotes keep an output path with spaces in one shell argument.
bool makeMedia(const std::string& kind, const fs::path& out) {
    const std::string command = "sh '" QUORREL_FIXTURES_DIR "/engine/make-media.sh' " + kind +
                                " '" + out.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The generated corpus, once per test run; each test sorts its own copy of the folder.
class Corpus {
public:
    static const Corpus& get() {
        static Corpus corpus;
        return corpus;
    }
    const fs::path& folder() const { return m_folder; }
    bool ok() const { return m_ok; }

private:
    // The chain of && stops at the first fixture that cannot be made, which leaves ok() false and
    // the later media files absent. Callers therefore ask ok() before they use folder().
    Corpus() {
        fs::path in = m_dir / "in";
        fs::create_directories(in);
        auto gradient = fixtures::makeImage(1200, 800, [](int x, int y) {
            // Both products run from 0 to 254. The constant fills the low byte and sets the top
            // bit of the second byte, so at x = 600, y = 400 both products give 127 (0x7f) and the
            // pixel is 0x7fff00ff.
            return (static_cast<std::uint32_t>(x * 255 / 1200) << 24) |
                   (static_cast<std::uint32_t>(y * 255 / 800) << 16) | 0x8000ffu;
        });
        m_ok = fixtures::saveImage(gradient, in / "beach.jpg") &&
               fixtures::saveImage(fixtures::textImage("INVOICE TOTAL", 64), in / "Screenshot "
                                                                                  "2024-05-01 at "
                                                                                  "10.00.00.png") &&
               makeMedia("talk", in / "talk.mp4") && makeMedia("tone", in / "tone.mp4") &&
               makeMedia("mute", in / "mute.mp4") && makeMedia("song", in / "song.mp3") &&
               makeMedia("jingle", in / "jingle.m4a");
        fs::copy_file(in / "beach.jpg", in / "beach copy.jpg");
        fixtures::writeBytes(in / "broken.jpg", std::string(4000, '\x5a'));
        fixtures::writeWav(in / "door knock.wav", 8000, {fixtures::sine(8000, 3, 300, 0.3)});
        // File name, page text and title differ. 2024 stands in the last argument alone, so the
        // expected words annual, report, 2024 show that the title was used.
        fixtures::writePdf(in / "Annual Report.pdf", {"Results of the year"},
                           std::string("Annual Report 2024"));
        fixtures::writeBytes(in / "notes.txt", "Shopping list for the weekend\nmilk\n");
        fixtures::writeZip(in / "photos backup.zip", {{"a.txt", "a"}});
        fixtures::writeBytes(in / "main.cpp", "int main() { return 0; }\n");
        fixtures::writeBytes(in / "mystery.qqq", "?");
        m_folder = in;
    }

    fixtures::TempDir m_dir;
    fs::path m_folder;
    bool m_ok = false;
};

// The sink captures this, so a Recorder has to stay in place until the sort is over. The vector
// has no lock, which relies on the sink not being called from two threads at once, even with two
// files analysed at the same time.
struct Recorder {
    std::vector<SortEvent> events;
    SortEngine::EventSink sink() {
        return [this](SortEvent event) {
            events.push_back(std::move(event));
        };
    }
    // The letter is picked by the position of the event's type in its variant, so the string must
    // keep the order of the variant's alternatives. A scan, two analysed files, organizing and
    // finishing read as "saaof".
    std::string grammar() const {
        std::string out;
        for (const SortEvent& event : events)
            out += "saonrxf"[event.value.index()];
        return out;
    }
    const SortEvent::Analyzed& analyzedFile(const std::string& name) const {
        for (const SortEvent& event : events)
            if (auto* a = event.as<SortEvent::Analyzed>(); a && a->file.original.filename() == name)
                return *a;
        throw std::runtime_error("no analyzed event for " + name);
    }
};

// Original names are unique within the corpus folder, so the first match is the file. The result
// refers into run.files, and the run has to outlive it.
const SortedFile& fileNamed(const SortRun& run, const std::string& name) {
    for (const SortedFile& file : run.files)
        if (file.original.filename() == name)
            return file;
    throw std::runtime_error("not in the run: " + name);
}

// stat follows symbolic links, so equal inodes alone would not tell a hard link from a symbolic
// one; the test checks the link kind too. A path that cannot be read gives 0.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Comparing two of these maps finds an added, removed, renamed or changed file. The listing is one
// level deep and says nothing of dates.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(folder))
        all[entry.path().filename().string()] = fixtures::readBytes(entry.path());
    return all;
}

class SortEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Corpus::get().ok())
            QUORREL_SKIP_WITHOUT_FACILITY()
                << "ffmpeg, espeak-ng or sox could not make the fixtures";
        fs::copy(Corpus::get().folder(), home / "shoot");
        // The copy is made after its original, so the earlier date keeps the original.
        fs::remove(source() / "beach copy.jpg");
        fs::copy_file(source() / "beach.jpg", source() / "beach copy.jpg");
        // Taken after the duplicate has been written again, so it holds the folder as the sort
        // will find it.
        before = contents(source());
    }
    fs::path source() const { return home / "shoot"; }

    PrivateHome home;
    quorrel::testing::PatientWatchdog patient;
    std::map<std::string, std::string> before;
};

// The words are compared with the file's words and, where there is a label, with the label's words
// too, so one row sets both. The source counts only for rows with a label.
struct Expected {
    std::string name;
    Category category;
    Words words;
    std::optional<std::string> label; // the label's category; absent: no label
    Label::Source source = Label::Source::rule;
    bool thumbnail = false;
};

} // namespace

// One sort is checked from several sides: the event order, the run in the finished event, the
// record loaded from disk, the links and the log. The table is compared with the loaded run, so a
// field lost in saving fails as well.
TEST_F(SortEndToEnd, BasicEngineSortsEveryKind) {
    auto engine = SortEngine::basic();
    Recorder recorder;
    // Two at once, as on a small machine.
    SortOptions options({}, 3000, true, true);
    options.concurrency = 2;
    const SortRun run =
        engine->sort({source()}, options, std::nullopt, std::nullopt, recorder.sink());

    // scanned first, one analyzed per file, organized, finished; no refining pass.
    EXPECT_EQ(recorder.grammar(), "s" + std::string(15, 'a') + "of");
    EXPECT_EQ(RunRecord::encode(recorder.events.back().as<SortEvent::Finished>()->run),
              RunRecord::encode(run));

    // The words show where an answer came from. song.mp3 gets four words that are not in its name,
    // so they were read from the file, while main.cpp and door knock.wav get those of their names.
    const std::vector<Expected> table = {
        {"beach.jpg", Category::theme(Theme::other), {"beach"}, "Other", Label::Source::clip, true},
        {"beach copy.jpg", Category::duplicates(), {}, std::nullopt, Label::Source::rule, true},
        {"Screenshot 2024-05-01 at 10.00.00.png",
         Category::screenshots(),
         {"invoice", "total"},
         "Screenshots",
         Label::Source::rule,
         true},
        {"broken.jpg", Category::theme(Theme::other), {"broken"}, std::nullopt},
        {"talk.mp4",
         Category::video(VideoType::voiceover),
         {},
         "Voiceover",
         Label::Source::rule,
         true},
        {"tone.mp4", Category::video(VideoType::broll), {}, "B-roll", Label::Source::rule, true},
        {"mute.mp4", Category::video(VideoType::broll), {}, "B-roll", Label::Source::rule, true},
        {"song.mp3", Category::music(), {"blue", "moon", "night", "owls"}, "Music"},
        {"jingle.m4a", Category::sounds(), {"short", "jingle"}, "Sounds"},
        {"door knock.wav", Category::sounds(), {"door", "knock"}, "Sounds"},
        {"Annual Report.pdf",
         Category::files(FileGroup::documents),
         {"annual", "report", "2024"},
         "Documents"},
        {"notes.txt",
         Category::files(FileGroup::documents),
         {"shopping", "list", "for", "the", "weekend"},
         "Documents"},
        {"photos backup.zip",
         Category::files(FileGroup::archives),
         {"photos", "backup"},
         "Archives"},
        {"main.cpp", Category::files(FileGroup::code), {"main"}, "Code"},
        {"mystery.qqq", Category::files(FileGroup::other), {"mystery"}, "Other files"},
    };
    const SortRun onDisk = RunRecord::load(FileOps::real(), run.output);
    EXPECT_EQ(RunRecord::encode(onDisk), RunRecord::encode(run));
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        const SortedFile& file = fileNamed(onDisk, e.name);
        EXPECT_EQ(file.category, e.category);
        EXPECT_EQ(file.words, e.words);
        EXPECT_EQ(file.label.has_value(), e.label.has_value());
        if (file.label && e.label) {
            EXPECT_EQ(file.label->category, *e.label);
            EXPECT_EQ(file.label->words, e.words);
            EXPECT_EQ(file.label->source, e.source);
        }
        EXPECT_EQ(recorder.analyzedFile(e.name).thumbnail != nullptr, e.thumbnail);
        if (e.thumbnail && recorder.analyzedFile(e.name).thumbnail) {
            EXPECT_LE(std::max(recorder.analyzedFile(e.name).thumbnail->width,
                               recorder.analyzedFile(e.name).thumbnail->height),
                      256);
        }
        // Placed by hard link in its category's folder under a new name.
        EXPECT_EQ(file.link, SortedFile::LinkKind::hardLink);
        // The part before the first slash is the category's folder: "Music/x.mp3" gives "Music".
        // Without a slash, find returns npos and the whole path is compared.
        EXPECT_EQ(file.relativePath.substr(0, file.relativePath.find('/')),
                  e.category.folderName());
        EXPECT_NE(file.newName(), e.name);
        EXPECT_EQ(inodeOf(run.output / file.relativePath), inodeOf(source() / e.name));
    }
    EXPECT_EQ(fileNamed(onDisk, "beach copy.jpg").duplicateOf,
              std::optional<std::int64_t>(fileNamed(onDisk, "beach.jpg").id));
    const SortedFile& talk = fileNamed(onDisk, "talk.mp4");
    ASSERT_TRUE(talk.hints);
    EXPECT_TRUE(talk.hints->hasSpeech);
    ASSERT_TRUE(fileNamed(onDisk, "mute.mp4").hints);
    // A video without speech still has hints, with hasSpeech false, whereas the audio file checked
    // next has no hints at all.
    EXPECT_FALSE(fileNamed(onDisk, "mute.mp4").hints->hasSpeech);
    EXPECT_FALSE(fileNamed(onDisk, "song.mp3").hints);
    EXPECT_TRUE(fs::exists(run.output / "old names.txt"));
    EXPECT_EQ(contents(source()), before); // the originals are untouched

    // The 4 photos include the duplicate and the undecodable broken.jpg, and the 5 others run from
    // the report to mystery.qqq: 4 + 3 + 3 + 5 = 15.
    EXPECT_EQ(home.logged("pass 1: start"),
              std::vector<std::string>{"pass 1: start · 15 files (4 photos, 3 videos, 3 audio, "
                                       "5 other) · 2 at once · CLIP off · Whisper off · quick"});
    const std::vector<std::string> steps = home.logged("pass 1 steps: ");
    ASSERT_EQ(steps.size(), 1u);
    for (const char* step :
         {"decode ", "text ", "vision ", "video frames ", "video sound ", "audio ", "document "})
        EXPECT_NE(steps.front().find(step), std::string::npos) << step;
    EXPECT_TRUE(home.logged("watchdog: ").empty());
}

TEST_F(SortEndToEnd, CustomFoldersWithoutClipAndKeptNames) {
    auto engine = SortEngine::basic();
    Recorder recorder;
    // The third argument is false here and the run reports keepNames as true, so files keep their
    // names. The folder list holds a name padded with spaces and an empty one.
    SortOptions options({" Holidays ", ""}, 3000, false, true);
    options.concurrency = 2;
    const SortRun run =
        engine->sort({source()}, options, home / "chosen", std::nullopt, recorder.sink());
    EXPECT_EQ(run.keepNames, std::optional<bool>(true));
    // Without CLIP no photo can match a custom folder: they stay in Other.
    EXPECT_EQ(fileNamed(run, "beach.jpg").relativePath, "Other/beach.jpg");
    EXPECT_EQ(fileNamed(run, "broken.jpg").relativePath, "Other/broken.jpg");
    EXPECT_EQ(fileNamed(run, "talk.mp4").relativePath, "Voiceover/talk.mp4");
    EXPECT_EQ(fileNamed(run, "notes.txt").relativePath, "Documents/notes.txt");
    for (const SortedFile& file : run.files) {
        EXPECT_EQ(file.newName(), file.original.filename().string());
        EXPECT_TRUE(fs::exists(run.output / file.relativePath)) << file.relativePath;
    }
    EXPECT_FALSE(fs::exists(run.output / "Holidays"));
}

TEST_F(SortEndToEnd, HungDecoderIsSwitchedOffAndLaterPhotosAreNotRead) {
    // The limit belongs to the class, not to one engine, so it is put back right after the sort;
    // left at 2 s it would make stalls likelier in later tests.
    SortEngine::setStallLimit(2.0);
    auto engine = SortEngine::basic();
    // A decode that never returns: the thread the watchdog gives up on stays parked until the
    // process ends. Released once the sort is over, it went on into the text finder while the
    // test process exited and destroyed the finder's caches under it. Never freed, so that no
    // destructor runs under the parked thread either.
    static Gate* const neverOpened = new Gate;
    StepAnalysers analysers = engine->stepAnalysers();
    auto decode = analysers.thumbnail;
    // The hung step's thread outlives this test, so the lambda below copies the original decoder
    // and shares the counter instead of referring to locals.
    auto decodes = std::make_shared<std::atomic<int>>(0);
    analysers.thumbnail = [decode, decodes](const fs::path& url, const fs::path& contents,
                                            int side) {
        *decodes += 1;
        // The first photo in the work order is the duplicate, whose thumbnail hangs.
        if (url.filename() == "beach copy.jpg")
            neverOpened->wait();
        return decode(url, contents, side);
    };
    engine->setStepAnalysers(analysers);
    SortOptions options({}, 3000, true, true);
    // With one file at a time the duplicate hangs before another photo can start, which is what
    // lets the number of decodes be exactly 1.
    options.concurrency = 1;
    Recorder recorder;
    const SortRun run =
        engine->sort({source()}, options, home / "out", std::nullopt, recorder.sink());
    SortEngine::setStallLimit(SortEngine::defaultStallLimit);

    // The stall comes first; a slow build may switch off more steps later.
    const std::string grammar = recorder.grammar();
    EXPECT_EQ(grammar.substr(0, 2), "sx");
    // The file that was given up is reported as analyzed too, so the count stays at 15.
    EXPECT_EQ(std::count(grammar.begin(), grammar.end(), 'a'), 15);
    EXPECT_EQ(grammar.substr(grammar.size() - 2), "of");
    EXPECT_EQ(recorder.events[1].as<SortEvent::Stalled>()->step, "decode");
    // The counter rises before the wait, so the hung call is the one counted.
    EXPECT_EQ(*decodes, 1); // no later photo was decoded
    const SortedFile& stuck = fileNamed(run, "beach copy.jpg");
    EXPECT_EQ(stuck.category, Category::duplicates());
    // In a normal sort the duplicate has no words. Given up, it gets those of its name and still
    // stays a duplicate.
    EXPECT_EQ(stuck.words, (Words{"beach", "copy"}));
    const SortedFile& screenshot = fileNamed(run, "Screenshot 2024-05-01 at 10.00.00.png");
    EXPECT_EQ(screenshot.category, Category::screenshots());
    // The text in the picture was not read, so the name answers in place of "invoice" and "total",
    // without its date and time.
    EXPECT_EQ(screenshot.words, Words{"screenshot"});
    const SortedFile& beach = fileNamed(run, "beach.jpg");
    EXPECT_EQ(beach.category, Category::theme(Theme::other));
    EXPECT_EQ(beach.words, Words{"beach"});
    EXPECT_FALSE(beach.label);
    for (const char* name :
         {"beach.jpg", "beach copy.jpg", "broken.jpg", "Screenshot 2024-05-01 at 10.00.00.png"})
        EXPECT_FALSE(recorder.analyzedFile(name).thumbnail) << name;
    EXPECT_EQ(fileNamed(run, "song.mp3").category, Category::music()); // other kinds go on
    // One line in the log: once the step is off, later photos skip it instead of stalling in turn.
    EXPECT_EQ(home.logged("watchdog: a photo was stuck in decode for 2 s · decode is off for "
                          "the rest of this sort")
                  .size(),
              1u);
}
