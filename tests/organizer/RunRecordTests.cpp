/*
 * Checks how a sort run is turned into the JSON text of quorrel.json and back, and which texts are
 * refused. Small builders supply one sparse file, one with every optional field set, and a run
 * holding both. The tests then send them through toJson and fromJson, RunRecord::encode and
 * decode, or save and load in a temporary folder. Reading is strict about types and required keys
 * but accepts null optionals and unknown keys, and a path that leaves the output folder is read as
 * it stands and refused only when it is about to be used.
 */
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"
#include "organizer/UndoReport.h"

#include "organizer/TreeHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace quorrel {
namespace {

using testing::TempDir;
using LinkKind = SortedFile::LinkKind;

// The text must be a valid date, because the parsed result is dereferenced without a check. That
// suits fixed test values only.
Date at(const char* iso) {
    return *Dates::parseIso8601(iso);
}

// Label, hints, duplicateOf, note and the path are left unset, so this is the entry as it looks
// before anything has been placed.
SortedFile plainFile(std::int64_t id = 3) {
    return SortedFile(id, "/home/u/Pictures/IMG_0001.JPG", 1234567, MediaKind::photo,
                      at("2024-05-06T07:08:09Z"), Category::theme(Theme::travel),
                      {"beach", "sunset"});
}

// Sets every optional field, with values that are easy to lose: the largest unsigned 64-bit inode
// does not fit a signed number, the category contains a slash, and 0.125 has an exact binary form,
// so comparing it after a round trip is fair.
SortedFile fullFile() {
    SortedFile file(9, "/home/u/Videos/clip one.mov", std::numeric_limits<std::uint64_t>::max(),
                    MediaKind::video, at("2023-01-02T03:04:05Z"),
                    Category::custom("Trips 2023/2024"), {"talk"},
                    Label{"Talking head", {"talk"}, Label::Source::vlm, "raw reply", "talking"},
                    VideoHints{true, "hello", "en", 3, 0.125, "SALE"}, 2);
    file.relativePath = "Talking head/Talking-head_01_talk.mov";
    file.link = LinkKind::skipped;
    file.note = "Could not link or copy this file. It was left where it is.";
    return file;
}

// The flag covers only the run's own optional fields, model and keepNames. The second file always
// carries its label, hints and note, so tests can rely on files[1] having them and files[0] not.
SortRun sampleRun(bool optionals) {
    SortRun run;
    run.createdAt = at("2024-06-01T12:00:00Z");
    run.sources = {"/home/u/Pictures", "/home/u/My Videos"};
    run.output = "/home/u/Quorrel/2024-06-01 14.00";
    run.mode = SortMode::quick;
    run.files = {plainFile(), fullFile()};
    run.notes = {"2 files were over the limit."};
    if (optionals) {
        run.model = "clip";
        run.keepNames = true;
    }
    return run;
}

TEST(SortedFile, FreshFileIsPendingAndRoundTrips) {
    SortedFile file = plainFile();
    EXPECT_EQ(file.relativePath, "");
    EXPECT_EQ(file.link, LinkKind::pending);
    EXPECT_FALSE(file.note);
    auto json = file.toJson();
    // Unset optionals are left out of the JSON altogether, not written as null.
    for (const char* absent : {"label", "hints", "duplicateOf", "note"})
        EXPECT_FALSE(json.contains(absent)) << absent;
    auto back = SortedFile::fromJson(Json::parse(Json::dump(json)));
    EXPECT_EQ(back.relativePath, "");
    EXPECT_EQ(back.link, LinkKind::pending);
    EXPECT_FALSE(back.note);
    EXPECT_EQ(back.toJson(), json);
}

// Compares field by field because == on SortedFile looks at id, path and category only and would
// miss a lost note or inode.
TEST(SortedFile, EveryFieldRoundTrips) {
    SortedFile file = fullFile();
    auto back = SortedFile::fromJson(Json::parse(Json::dump(file.toJson())));
    EXPECT_EQ(back.id, file.id);
    EXPECT_EQ(back.original, file.original);
    EXPECT_EQ(back.inode, file.inode);
    EXPECT_EQ(back.kind, file.kind);
    EXPECT_EQ(back.date, file.date);
    EXPECT_EQ(back.category, file.category);
    EXPECT_EQ(back.words, file.words);
    EXPECT_EQ(back.label, file.label);
    EXPECT_EQ(back.hints, file.hints);
    EXPECT_EQ(back.duplicateOf, file.duplicateOf);
    EXPECT_EQ(back.relativePath, file.relativePath);
    EXPECT_EQ(back.link, file.link);
    EXPECT_EQ(back.note, file.note);
}

// Entries that compare equal must hash equally, or a set could hold both. Here a and b differ in
// words, label and link but count as one; c has another category, so the three entries leave two
// in the set.
TEST(SortedFile, EqualityAndHashUseIdPathAndCategory) {
    SortedFile a = plainFile();
    a.relativePath = "Travel/Travel_01_beach.jpg";
    SortedFile b = a;
    b.words = {"other"};
    b.label = Label{"x", {}, Label::Source::rule, {}, {}};
    b.link = LinkKind::copy;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SortedFile>{}(a), std::hash<SortedFile>{}(b));
    SortedFile c = a;
    c.category = Category::theme(Theme::nature);
    EXPECT_NE(a, c);
    std::unordered_set<SortedFile> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

// The number is the second non-empty piece between underscores: "__Travel__12_x.jpg" gives Travel,
// 12 and x.jpg, so 12. The piece has to be an integer as a whole, with at most one sign; "003"
// gives 3, while "+-5" and a value too big for 64 bits give no number instead of an error.
TEST(SortedFile, NewNameAndNumber) {
    struct Case {
        const char* path;
        const char* name;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"Travel/Travel_07_beach-sunset.jpg", "Travel_07_beach-sunset.jpg", 7},
        {"Food & cafés/Food_003_coffee.jpg", "Food_003_coffee.jpg", 3},
        {"Travel/__Travel__12_x.jpg", "__Travel__12_x.jpg", 12},
        {"Travel/Travel_+5_x.jpg", "Travel_+5_x.jpg", 5},
        {"Travel/Travel_-5_x.jpg", "Travel_-5_x.jpg", -5},
        {"Travel/Travel_+-5_x.jpg", "Travel_+-5_x.jpg", std::nullopt},
        {"Travel/IMG0001.jpg", "IMG0001.jpg", std::nullopt},
        {"Travel/Travel_ab_x.jpg", "Travel_ab_x.jpg", std::nullopt},
        {"Travel/Travel_12.jpg", "Travel_12.jpg", std::nullopt}, // "12.jpg" is no integer
        {"Travel/Travel_99999999999999999999_x", "Travel_99999999999999999999_x", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SortedFile file = plainFile();
        file.relativePath = c.path;
        EXPECT_EQ(file.newName(), c.name) << c.path;
        EXPECT_EQ(file.number(), c.number) << c.path;
    }
}

// A relative path read from a record can say anything; only a folder and a name inside the
// output folder may ever be used on disk.
TEST(SortedFile, SafeRelativePathRejectsEscapes) {
    // "a/..." passes because three dots make an ordinary name, unlike "." and "..". The last entry
    // contains U+2215, a character that looks like a slash but does not separate folders.
    const char* safe[] = {"Travel/Travel_01_x.jpg", "Food & cafés/IMG 1.JPG", ".hidden/x", "a/...",
                          "2023\u22152024/x.jpg"};
    // Exactly one folder and one name are allowed, so a bare "x.jpg" fails as much as "a/b/c"
    // does. Refusing bare names also keeps an entry from pointing at quorrel.json itself.
    const std::string unsafe[] = {"",
                                  "/etc/passwd",
                                  "../x.jpg",
                                  "Travel/..",
                                  "./x",
                                  "Travel/.",
                                  "a/b/c",
                                  "Travel/",
                                  "/",
                                  "Travel//x",
                                  "x.jpg",
                                  "quorrel.json",
                                  "../../etc/passwd",
                                  std::string("a/b\0c", 5)};
    // An accepted path has to come back unchanged, since a tidied version might no longer name the
    // file on disk.
    for (const char* text : safe) {
        SortedFile file = plainFile();
        file.relativePath = text;
        auto path = file.safeRelativePath();
        ASSERT_TRUE(path) << text;
        EXPECT_EQ(path->string(), text);
    }
    for (const auto& text : unsafe) {
        SortedFile file = plainFile();
        file.relativePath = text;
        EXPECT_FALSE(file.safeRelativePath()) << text;
    }
    // The record itself may hold such a path (an empty one is normal for a pending file).
    SortedFile escaping = plainFile();
    // Decoding keeps the escaping path as written and does not reject the record. Code that
    // touches the disk therefore has to go through safeRelativePath() and not use relativePath
    // directly.
    escaping.relativePath = "../../outside.jpg";
    auto back = SortedFile::fromJson(Json::parse(Json::dump(escaping.toJson())));
    EXPECT_EQ(back.relativePath, "../../outside.jpg");
    EXPECT_FALSE(back.safeRelativePath());
}

TEST(RunRecord, RoundTripsWithAndWithoutOptionals) {
    for (bool optionals : {false, true}) {
        SortRun run = sampleRun(optionals);
        std::string text = RunRecord::encode(run);
        // Slashes must appear plainly and not as the escaped form that JSON also permits.
        EXPECT_EQ(text.find("\\/"), std::string::npos);
        EXPECT_EQ(text.find("\"model\"") != std::string::npos, optionals);
        EXPECT_EQ(text.find("\"keepNames\"") != std::string::npos, optionals);
        SortRun back = RunRecord::decode(text);
        // sampleRun never sets the version, so this is the default of a new run.
        EXPECT_EQ(back.version, 1);
        EXPECT_EQ(back.createdAt, run.createdAt);
        EXPECT_EQ(back.sources, run.sources);
        EXPECT_EQ(back.output, run.output);
        EXPECT_EQ(back.mode, run.mode);
        EXPECT_EQ(back.model, run.model);
        EXPECT_EQ(back.notes, run.notes);
        EXPECT_EQ(back.keepNames, run.keepNames);
        ASSERT_EQ(back.files.size(), 2u);
        // Encoding the decoded run again must give the same text, which covers every written field
        // of both files without naming each one.
        EXPECT_EQ(RunRecord::encode(back), text);
    }
}

TEST(RunRecord, WrittenForm) {
    SortRun run = sampleRun(true);
    std::string text = RunRecord::encode(run);
    // Pretty-printed with sorted keys, blanks percent-encoded, the output a folder address.
    EXPECT_NE(text.find("\"createdAt\": \"2024-06-01T12:00:00Z\""), std::string::npos);
    EXPECT_NE(text.find("\"keepNames\": true"), std::string::npos);
    EXPECT_NE(text.find("\"file:///home/u/My%20Videos\""), std::string::npos);
    EXPECT_NE(text.find("\"output\": \"file:///home/u/Quorrel/2024-06-01%2014.00/\""),
              std::string::npos);
    EXPECT_NE(text.find("\"category\": \"custom:Trips 2023/2024\""), std::string::npos);
    // Listed in alphabetical order, which is the order the loop below expects to find them in.
    auto keys = {"\"createdAt\"", "\"files\"",  "\"keepNames\"", "\"mode\"",   "\"model\"",
                 "\"notes\"",     "\"output\"", "\"sources\"",   "\"version\""};
    std::size_t last = 0;
    for (const char* key : keys) {
        // A line break followed by exactly four blanks matches top-level keys only, because nested
        // keys are indented further. Without this, a key of the same name inside a file entry
        // could be found instead.
        std::size_t at = text.rfind(std::string("\n    ") + key);
        ASSERT_NE(at, std::string::npos) << key;
        // Starting from 0 works for the first key too: the text opens with a brace, so the line
        // break before createdAt is at position 1.
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

// The record is written field by field, without building a JSON value: the text must be the
// very bytes the value's dump gives, for every optional field and for texts that need escaping
// or replacing (quotes, backslashes, control characters, non-ASCII, invalid UTF-8).
TEST(RunRecord, EncodingIsTheDumpOfItsJsonValue) {
    TempDir dir;
    // The invalid texts are a lone byte, an encoded surrogate, an overlong slash and a sequence
    // cut short. The one with a NUL needs its length of 8 given, otherwise the string would end
    // after "nul".
    const std::vector<std::string> tricky{"say \"cheese\"",
                                          "back\\slash",
                                          "tab\tline\nend\x01\x7f",
                                          "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                                          "bad \xff end",
                                          "surrogate \xed\xa0\x80",
                                          "overlong \xc0\xaf",
                                          "cut off \xe2\x82",
                                          std::string("nul\0byte", 8),
                                          "a/b/c",
                                          ""};
    for (bool optionals : {false, true}) {
        SortRun run = sampleRun(optionals);
        run.sources.push_back(dir.path()); // a folder on disk: a folder address
        // A negative number takes a different route through integer writing than the usual 1.
        run.version = -2;
        run.mode = SortMode::precise;
        run.notes = tricky;
        if (optionals) {
            run.model = tricky[4];
            // Present but false, which has to be written out and not treated like an absent value.
            run.keepNames = false;
        }
        for (std::size_t i = 0; i < tricky.size(); ++i) {
            SortedFile file = fullFile();
            // Starts at the smallest 64-bit integer, whose magnitude has no positive counterpart
            // in the same type, and stays unique for each entry.
            file.id = std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(i);
            file.original = "/home/u/" + tricky[i] + ".jpg";
            file.category = Category::custom(tricky[i]);
            file.words = {tricky[i], "plain"};
            file.label = Label{tricky[i], {tricky[i]}, Label::Source::rule, {}, {}};
            // Even and odd entries, and below every third one, differ in which optionals they
            // carry, so each is seen both present and absent. Entry 0 has raw and a language,
            // entry 1 has neither, and entry 3 has a language without raw.
            if (i % 2 == 0) {
                file.label->raw = tricky[i];
                file.label->modelCategory = tricky[i];
            }
            // 1.0 / 3.0 has no exact decimal form, so both writers must choose the same digits.
            // The count of -1 checks a negative value in the same place.
            file.hints = VideoHints{i % 2 == 0, tricky[i], std::nullopt, -1, 1.0 / 3.0, tricky[i]};
            if (i % 3 == 0)
                file.hints->language = tricky[i];
            // fullFile() sets duplicateOf to 2, so odd entries have to clear it for the key to be
            // left out.
            if (i % 2 == 1)
                file.duplicateOf = std::nullopt;
            file.relativePath = tricky[i];
            file.note = i % 2 == 0 ? std::optional<std::string>(tricky[i]) : std::nullopt;
            // Goes through the link values 0 to 4 and starts over at entry 5, so the cast depends
            // on the enumeration having these values.
            file.link = static_cast<LinkKind>(i % 5);
            run.files.push_back(file);
        }
        run.files.push_back(plainFile(4));
        EXPECT_EQ(RunRecord::encode(run), Json::dump(run.toJson())) << optionals;
        // A run with nothing filled in checks how empty lists are written, where separators and
        // line breaks are easy to get wrong.
        SortRun empty;
        EXPECT_EQ(RunRecord::encode(empty), Json::dump(empty.toJson()));
    }
    SortRun run = sampleRun(false);
    run.files[1].hints->largestFace = std::nan(""); // written as 0, as the value holds it
    EXPECT_EQ(RunRecord::encode(run), Json::dump(run.toJson()));
}

TEST(RunRecord, SourceFoldersAreWrittenAsFolderAddresses) {
    TempDir dir;
    SortRun run = sampleRun(false);
    // One path is a folder on disk and one does not exist. Only the existing folder gets a closing
    // slash in its address, so the result of toJson depends on the disk at that moment.
    run.sources = {dir.path(), dir.path() / "missing.jpg"};
    auto json = run.toJson();
    EXPECT_EQ(json["sources"][0], Json::fileUrl(dir.path()) + "/");
    EXPECT_EQ(json["sources"][1], Json::fileUrl(dir.path() / "missing.jpg"));
    // The closing slash belongs to the address alone: reading removes it, and the paths compare
    // equal to the ones that went in.
    EXPECT_EQ(RunRecord::decode(RunRecord::encode(run)).sources, run.sources);
}

// Each case changes one value of a good record and must make the whole record unreadable.
TEST(RunRecord, StrictDecodingRefusesTheWholeRecord) {
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"float id",
         [](Json::Value& j) {
             // 3.0 equals the original id, but the JSON type is a float, and that alone is enough
             // to refuse it.
             j["files"][0]["id"] = 3.0;
         }},
        {"float version",
         [](Json::Value& j) {
             j["version"] = 1.5;
         }},
        {"negative inode",
         [](Json::Value& j) {
             j["files"][0]["inode"] = -1;
         }},
        {"unknown link",
         [](Json::Value& j) {
             j["files"][0]["link"] = "moved";
         }},
        {"missing relativePath",
         [](Json::Value& j) {
             j["files"][0].erase("relativePath");
         }},
        {"null relativePath",
         [](Json::Value& j) {
             // Null stands for "absent" only in optional fields. relativePath is required, and
             // even a pending file writes it as an empty string.
             j["files"][0]["relativePath"] = nullptr;
         }},
        {"bad date",
         [](Json::Value& j) {
             // A blank replaces the T and the closing Z is missing; either would break the one
             // date form that is written.
             j["createdAt"] = "2024-06-01 12:00:00";
         }},
        {"date before the clock's range",
         [](Json::Value& j) {
             j["files"][0]["date"] = "1012-05-06T07:08:09Z";
         }},
        {"date after the clock's range",
         [](Json::Value& j) {
             j["createdAt"] = "9999-12-31T23:59:59Z";
         }},
        {"fractional date",
         [](Json::Value& j) {
             j["files"][0]["date"] = "2024-06-01T12:00:00.5Z";
         }},
        {"bad URL",
         [](Json::Value& j) {
             // A bare path is not an address: the file scheme is required, and the next case shows
             // that another scheme does not do either.
             j["output"] = "/home/u/out";
         }},
        {"http URL",
         [](Json::Value& j) {
             j["sources"][0] = "https://example.com/x";
         }},
        {"bad escape",
         [](Json::Value& j) {
             j["files"][0]["original"] = "file:///a%zz";
         }},
        {"unknown mode",
         [](Json::Value& j) {
             j["mode"] = "Quick";
         }},
        {"unknown kind",
         [](Json::Value& j) {
             j["files"][0]["kind"] = "image";
         }},
        {"unknown category",
         [](Json::Value& j) {
             j["files"][0]["category"] = "theme:Food";
         }},
        {"unknown source",
         [](Json::Value& j) {
             // Uses files[1] because files[0] has no label to spoil. The valid spelling is lower
             // case, and names are not matched loosely.
             j["files"][1]["label"]["source"] = "VLM";
         }},
        {"float face count",
         [](Json::Value& j) {
             j["files"][1]["hints"]["framesWithFace"] = 1.5;
         }},
        {"string keepNames",
         [](Json::Value& j) {
             j["keepNames"] = "true";
         }},
        {"missing notes",
         [](Json::Value& j) {
             // An empty list and a missing key are different things: notes has to be there even
             // when there are none.
             j.erase("notes");
         }},
        {"files not a list",
         [](Json::Value& j) {
             j["files"] = Json::Value::object();
         }},
    };
    // Built with the optionals set so that keepNames exists to be changed. The assertion after it
    // proves that the unchanged record reads, so a refusal in the loop comes from the one change.
    Json::Value good = sampleRun(true).toJson();
    ASSERT_NO_THROW(SortRun::fromJson(good));
    for (const auto& c : cases) {
        // Each case works on its own copy, so changes never add up.
        Json::Value bad = good;
        c.change(bad);
        EXPECT_THROW(RunRecord::decode(bad.dump()), DecodingError) << c.what;
    }
    // Text that breaks off is a syntax error of the JSON itself, and it has to surface as the same
    // exception type as a wrong value.
    EXPECT_THROW(RunRecord::decode("{\"version\": 1,"), DecodingError);
}

// Optional fields may be null, unknown keys are ignored, and an unfamiliar version number is kept
// as it is, so a record with additions can still be read.
TEST(RunRecord, LenientWhereAllowed) {
    Json::Value json = sampleRun(false).toJson();
    json["model"] = nullptr;
    json["keepNames"] = nullptr;
    json["files"][0]["note"] = nullptr;
    json["files"][0]["label"] = nullptr;
    json["unknown"] = {{"any", 1}};
    json["files"][0]["extra"] = "x";
    json["version"] = 7; // readers do not check it
    SortRun run = RunRecord::decode(json.dump());
    EXPECT_FALSE(run.model);
    EXPECT_FALSE(run.keepNames);
    EXPECT_FALSE(run.files[0].note);
    EXPECT_FALSE(run.files[0].label);
    EXPECT_EQ(run.version, 7);
    EXPECT_EQ(run.files[0].original, "/home/u/Pictures/IMG_0001.JPG");
}

// A failed face measurement must not cost the user the whole record.
TEST(RunRecord, NonFiniteHintsStillReadBack) {
    SortRun run = sampleRun(false);
    // JSON has no way to write NaN. The value goes out as 0 and comes back as 0.0, so the
    // measurement is lost but the rest of the record stays readable.
    run.files[1].hints->largestFace = std::nan("");
    SortRun back = RunRecord::decode(RunRecord::encode(run));
    EXPECT_EQ(back.files[1].hints->largestFace, 0.0);
}

TEST(RunRecord, SaveAndLoadInAFolder) {
    TempDir dir;
    SortRun run = sampleRun(true);
    run.output = dir.path();
    RunRecord::save(FileOps::real(), dir.path(), run);
    EXPECT_EQ(testing::readText(dir / "quorrel.json"), RunRecord::encode(run));
    run.notes.push_back("again");
    // Saving over an existing record has to replace it: sampleRun has one note, "again" is the
    // second, and loading must give 2.
    RunRecord::save(FileOps::real(), dir.path(), run);
    EXPECT_EQ(RunRecord::load(FileOps::real(), dir.path()).notes.size(), 2u);
    // Nothing but the record is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Two saves have been made by now, so a temporary file left by either would raise the count
    // above 1.
    EXPECT_EQ(entries, 1);
    // A record that cannot be opened is a file system error, distinct from the DecodingError given
    // for text that was read but makes no sense.
    EXPECT_THROW(RunRecord::load(FileOps::real(), dir / "missing"), FileSystemError);
}

// A report starts from zero, so an undo that stops early cannot claim to have removed anything.
TEST(UndoReport, DefaultsToNothingDone) {
    UndoReport report;
    EXPECT_EQ(report.removed, 0);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_FALSE(report.outputRemoved);
}

} // namespace
} // namespace quorrel
