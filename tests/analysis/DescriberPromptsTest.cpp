#include "analysis/DescriberPrompts.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

using LabelFormat::Parsed;
using Words = std::vector<std::string>;

const std::string themeLines =
    "Selfies: a person's face is the subject (selfies, close portraits)\n"
    "Outfits: clothes are the point (outfit, fashion look, shoes, bags, jewelry)\n"
    "Food & cafés: food and drinks, cafés, restaurants\n"
    "Travel: trips and cities (landmarks, streets, hotels, airports, planes, road trips)\n"
    "Nature: landscapes, sky, sea, forests, plants, animals, even with a person\n"
    "Spaces: interiors and architecture (rooms, decor, shops, buildings)\n"
    "Sport & wellness: workouts, gym, yoga, running, surfing, skating, spa\n"
    "Hobby: music, art, drawing, photography gear, games, toys, crafts\n"
    "Work: desks, laptops, offices, meetings, products\n"
    "Text & captions: mostly text to read (signs, posters, notes, documents)\n"
    "Other: none of these";
const std::string themeNames = "Selfies, Outfits, Food & cafés, Travel, Nature, Spaces, Sport & "
                               "wellness, Hobby, Work, Text & captions, Other";

Words themes() {
    return LabelFormat::names(LabelFormat::themeChoices());
}

TEST(LabelFormat, PhotoPromptWithThemesAndWithFolders) {
    EXPECT_EQ(LabelFormat::photoPrompt(LabelFormat::themeChoices()),
              "Classify this photo from a creator's camera roll. Reply with JSON only: "
              "{\"category\": \"...\", \"description\": \"...\"}\ncategory is one of: " +
                  themeNames + ".\nHow to choose:\n" + themeLines +
                  "\ndescription is 3 to 6 lowercase words about what is in the photo.");
    EXPECT_EQ(LabelFormat::photoPrompt(LabelFormat::folderChoices({"Dogs", "Beach trips"})),
              "Classify this photo from a creator's camera roll. Reply with JSON only: "
              "{\"category\": \"...\", \"description\": \"...\"}\ncategory is one of: Dogs, "
              "Beach trips, Other.\nHow to choose:\nDogs: photos that belong to \"Dogs\"\nBeach "
              "trips: photos that belong to \"Beach trips\"\nOther: fits none of these "
              "folders\ndescription is 3 to 6 lowercase words about what is in the photo.");
}

TEST(LabelFormat, SheetPrompt) {
    EXPECT_EQ(LabelFormat::sheetPrompt(4, LabelFormat::themeChoices()),
              "This image shows 4 photos from a creator's camera roll on a grid, each with a big "
              "number (1 to 4, left to right, top to bottom).\nClassify each photo. Reply with "
              "JSON only: [{\"n\": 1, \"category\": \"...\", \"description\": \"...\"}, \u2026] "
              "with one entry per photo.\ncategory is one of: " +
                  themeNames + ".\nHow to choose:\n" + themeLines +
                  "\ndescription is 3 to 6 lowercase words about what is in that photo.");
}

const std::string videoHead = "Classify this video clip from a creator's footage. The image "
                              "shows three frames of the clip, at 20%, 50% and 80%, left to "
                              "right.\n";
const std::string videoTail =
    "\nReply with JSON only: {\"type\": \"...\", \"description\": \"...\"}\ntype is one of: "
    "Talking head, Voiceover, B-roll.\nHow to choose:\nTalking head: the person or character who "
    "speaks is on screen and we see them talk (to the camera, to friends, a cartoon)\nVoiceover: "
    "a voice narrates over footage; we don't see who is speaking (hands, screens, places, "
    "someone from behind)\nB-roll: footage with no one talking (scenery, hands, screens, action, "
    "music only)\ndescription is 3 to 6 lowercase words: for Talking head and Voiceover, the "
    "topic of what is said; for B-roll, what we see.";

TEST(LabelFormat, VideoPromptWithoutSpeechOrFace) {
    VideoHints hints;
    hints.transcript = "ignored without speech";
    EXPECT_EQ(LabelFormat::videoPrompt(hints),
              videoHead +
                  "Nobody speaks in this clip (silence, ambient sound or music only).\nFace "
                  "detection found no human face in the three frames (it misses cartoon, animal "
                  "and side-on faces)." +
                  videoTail);
}

TEST(LabelFormat, VideoPromptQuotesTheFirstFortyWordsAndEightyCharacters) {
    VideoHints hints;
    hints.hasSpeech = true;
    std::string transcript = "  ";
    std::string first40;
    for (int i = 1; i <= 45; ++i) {
        transcript += "w" + std::to_string(i) + (i % 5 ? " " : "   ");
        if (i <= 40)
            first40 += (i > 1 ? " w" : "w") + std::to_string(i);
    }
    hints.transcript = transcript;
    hints.framesWithFace = 3;
    hints.largestFace = 0.1;
    // 79 letters, then "e" with a combining accent (one character), then more.
    hints.screenText = std::string(79, 'x') + "e\u0301" + "yyyy";
    EXPECT_EQ(LabelFormat::videoPrompt(hints),
              videoHead + "Someone speaks in this clip. First words heard: \"" + first40 +
                  "\"\nA face is detected in 3 of the 3 frames (large, filling the frame).\nText "
                  "on screen: \"" +
                  std::string(79, 'x') + "e\u0301\"" + videoTail);
}

TEST(LabelFormat, VideoPromptFaceSizes) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.081, "large, filling the frame"},
        {0.08, "medium size"},
        {0.021, "medium size"},
        {0.02, "small, in the distance"},
        {0.0, "small, in the distance"},
    };
    for (const auto& [face, size] : cases) {
        VideoHints hints;
        hints.framesWithFace = 1;
        hints.largestFace = face;
        const std::string prompt = LabelFormat::videoPrompt(hints);
        EXPECT_NE(prompt.find("\nA face is detected in 1 of the 3 frames (" + size + ").\nReply"),
                  std::string::npos)
            << face;
    }
}

TEST(LabelFormat, RetryPromptQuotesSixtyCharacters) {
    const std::string previous = std::string(58, 'a') + "\u00e9" + "e\u0301" + "zzz";
    EXPECT_EQ(LabelFormat::retryPrompt("PROMPT", previous),
              "Your previous answer \"" + std::string(58, 'a') + "\u00e9e\u0301" +
                  "\" did not follow the format or used a category that is not in the "
                  "list.\nPROMPT");
    EXPECT_EQ(LabelFormat::retryPrompt("P", ""), "Your previous answer \"\" did not follow the "
                                                 "format or used a category that is not in the "
                                                 "list.\nP");
}

TEST(LabelFormat, MatchCategory) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Food & cafés", "Food & cafés"},
        {"Food and cafes", "Food & cafés"},
        {"food & café", "Food & cafés"}, // plural s on the allowed side
        {"FOOD", "Food & cafés"},        // unique prefix of a key longer than 3
        {"Travels", "Travel"},           // plural s on the text's side
        {"selfie", "Selfies"},
        {" nature. ", "Nature"},
        {"TEXT", "Text & captions"},
        {"Sport", "Sport & wellness"},
        {"Spac", "Spaces"},
        {"Spa", std::nullopt}, // 3 characters: no prefix match
        {"wor", std::nullopt},
        {"", std::nullopt},
        {"&&", std::nullopt}, // its key is empty
        {"and", std::nullopt},
        {"Dinosaurs", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LabelFormat::matchCategory(text, themes()), expected) << text;
    // Several names share the prefix: none wins.
    EXPECT_EQ(LabelFormat::matchCategory("beach", {"Beach 2023", "Beach 2024"}), std::nullopt);
    EXPECT_EQ(LabelFormat::matchCategory("beach 2024", {"Beach 2023", "Beach 2024"}), "Beach 2024");
    // The first equal key wins over later ones.
    EXPECT_EQ(LabelFormat::matchCategory("dogs", {"Dogs!", "dogs"}), "Dogs!");
}

TEST(LabelFormat, ParseReplies) {
    const std::vector<std::pair<std::string, std::optional<Parsed>>> cases = {
        // JSON objects.
        {R"({"category": "Travel", "description": "Beach sunset with friends"})",
         Parsed{"Travel", {"beach", "sunset", "with", "friends"}}},
        {R"(Sure! {"type": "nature", "description": "x"} hope it helps)", Parsed{"Nature", {"x"}}},
        {R"({"theme":"Food","words":"coffee and cake"})",
         Parsed{"Food & cafés", {"coffee", "and", "cake"}}},
        {R"({"category": "Work", "description": "a {curly} desk } here"})",
         Parsed{"Work", {"a", "curly", "desk", "here"}}},
        {R"({"category": "Work", "description": "say \"hi\" {"})", Parsed{"Work", {"say", "hi"}}},
        {R"({"category": "Hobby", "description": "one two three four five six seven"})",
         Parsed{"Hobby", {"one", "two", "three", "four", "five", "six"}}},
        {R"({"category": "Hobby"})", Parsed{"Hobby", {}}},
        {R"({"category": "Hobby", "description": 4, "words": "board game"})",
         Parsed{"Hobby", {"board", "game"}}},
        // An object that names no allowed category gives nothing, whatever else the reply says.
        {"{\"category\": \"Dinosaurs\", \"description\": \"big\"}\nTravel | beach", std::nullopt},
        {R"({"category": 3, "type": "Travel"})", std::nullopt},
        {R"({"description": "Travel"})", std::nullopt},
        // No readable object: the fields.
        {R"({"category": "Travel", "description": "beach)", Parsed{"Travel", {"beach"}}},
        {"Category: Nature\nDescription: misty forest trail",
         Parsed{"Nature", {"misty", "forest", "trail"}}},
        // Free text.
        {"**Category:** Travel - beach sunset walk", Parsed{"Travel", {"beach", "sunset", "walk"}}},
        {"Food & cafés | latte art | morning", Parsed{"Food & cafés", {"latte", "art", "morning"}}},
        {"\n  \n  Selfies: mirror selfie in gym",
         Parsed{"Selfies", {"mirror", "selfie", "in", "gym"}}},
        {"Answer: \"Hobby\" \u2014 painting kit", Parsed{"Hobby", {"painting", "kit"}}},
        {"- `Work`, laptop on desk", Parsed{"Work", {"laptop", "on", "desk"}}},
        {"travels |", Parsed{"Travel", {}}},
        {"Dinosaurs | big ones", std::nullopt},
        {"I think this is a photo of a beach", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, expected] : cases) {
        const auto parsed = LabelFormat::parse(reply, themes());
        EXPECT_EQ(parsed.has_value(), expected.has_value()) << reply;
        if (parsed && expected) {
            EXPECT_EQ(parsed->category, expected->category) << reply;
            EXPECT_EQ(parsed->words, expected->words) << reply;
        }
    }
}

TEST(LabelFormat, ParseVideoTypes) {
    const Words types = LabelFormat::names(LabelFormat::videoChoices());
    EXPECT_EQ(
        LabelFormat::parse(R"({"type": "talking-head", "description": "cooking tips"})", types),
        (Parsed{"Talking head", {"cooking", "tips"}}));
    EXPECT_EQ(LabelFormat::parse("Type: broll\ndescription: city lights", types),
              (Parsed{"B-roll", {"city", "lights"}}));
}

TEST(LabelFormat, FieldValue) {
    EXPECT_EQ(LabelFormat::fieldValue("description", "\"Description\" : \"red car\", more"),
              "red car");
    EXPECT_EQ(LabelFormat::fieldValue("category|type", "TYPE:B-roll}"), "B-roll");
    EXPECT_EQ(LabelFormat::fieldValue("category|type", "kind: B-roll"), std::nullopt);
}

TEST(LabelFormat, ParseSheet) {
    const std::string reply = R"(Here you go: [
        {"n": 1, "category": "Travel", "description": "old town street"},
        {"n": "2", "category": "food", "description": "pasta"},
        {"category": "Nature", "description": "lake"},
        {"n": 0, "category": "Work"},
        {"n": 5, "category": "Work"},
        {"n": 1, "category": "Dinosaurs"},
        {"n": 2, "category": "Hobby", "description": "guitar"},
        {"n": "x", "category": "Spaces"},
        {"n": 4.0, "category": "Work"}
    ] done)";
    const std::map<std::int64_t, Parsed> expected = {
        {1, {"Travel", {"old", "town", "street"}}},
        {2, {"Hobby", {"guitar"}}},
        {3, {"Nature", {"lake"}}},
        {4, {"Work", {}}},
    };
    EXPECT_EQ(LabelFormat::parseSheet(reply, 4, themes()), expected);

    for (const std::string bad : {"no array", "] [", R"([{"n": 1, "category": "Travel"}, 3])",
                                  R"([{"n": 1, "category": "Travel"})", R"({"n": 1})"})
        EXPECT_TRUE(LabelFormat::parseSheet(bad, 4, themes()).empty()) << bad;
}

TEST(LabelFormat, CopiesPrompt) {
    const std::string prompt = LabelFormat::photoPrompt(LabelFormat::themeChoices());
    const std::vector<std::pair<Words, bool>> cases = {
        {{"classify", "this", "photo"}, true},
        {{"landscapes", "sky", "sea"}, true}, // words of a definition
        {{"a", "red", "trips", "and", "cities"}, true},
        {{"sky", "landscapes", "sea"}, false}, // not in that order
        {{"beach", "sunset", "walk"}, false},
        {{"classify", "this"}, false}, // fewer than 3 words
        {{}, false},
    };
    for (const auto& [words, copies] : cases)
        EXPECT_EQ(LabelFormat::copiesPrompt(words, prompt), copies)
            << ::testing::PrintToString(words);
}

} // namespace
} // namespace quorrel
