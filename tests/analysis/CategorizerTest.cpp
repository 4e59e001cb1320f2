#include "analysis/Categorizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace quorrel;

namespace {

VideoHints hints(bool speech, std::string transcript, std::int64_t faces, double largest) {
    VideoHints h;
    h.hasSpeech = speech;
    h.transcript = std::move(transcript);
    h.framesWithFace = faces;
    h.largestFace = largest;
    return h;
}

const std::string threeWords = "we are here";

} // namespace

TEST(CategorizerVideo, ConfidentSpeechType) {
    struct Case {
        VideoHints hints;
        std::optional<VideoType> want;
    };
    const Case cases[] = {
        {hints(false, threeWords, 5, 0.5), std::nullopt},
        {hints(true, "two words", 5, 0.5), std::nullopt},
        {hints(true, threeWords, 3, 0.04), VideoType::talkingHead},
        {hints(true, threeWords, 3, 0.039), std::nullopt},
        {hints(true, threeWords, 1, 0.5), std::nullopt},
        {hints(true, threeWords, 0, 0), VideoType::voiceover},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Categorizer::confidentSpeechType(c.hints), c.want)
            << c.hints.transcript << " " << c.hints.framesWithFace << " " << c.hints.largestFace;
}

TEST(CategorizerVideo, FallbackAndModelTypes) {
    EXPECT_EQ(Categorizer::fallbackVideoType(hints(false, threeWords, 9, 0.9)), VideoType::broll);
    EXPECT_EQ(Categorizer::fallbackVideoType(hints(true, "", 2, 0.03)), VideoType::talkingHead);
    EXPECT_EQ(Categorizer::fallbackVideoType(hints(true, "", 2, 0.029)), VideoType::voiceover);
    EXPECT_EQ(Categorizer::fallbackVideoType(hints(true, "", 1, 0.9)), VideoType::voiceover);

    EXPECT_EQ(Categorizer::videoType(VideoType::talkingHead, hints(false, "", 3, 0.5)),
              VideoType::broll);
    EXPECT_EQ(Categorizer::videoType(VideoType::broll, hints(true, "", 0, 0)),
              VideoType::voiceover);
    EXPECT_EQ(Categorizer::videoType(VideoType::talkingHead, hints(true, "", 0, 0)),
              VideoType::talkingHead);
}

TEST(CategorizerAudio, DurationDecidesTheFolder) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        bool music;
    };
    for (Case c : {Case{0, false}, Case{9.99, false}, Case{10.0, true}, Case{3600, true},
                   Case{std::nan(""), false}, Case{inf, false}, Case{-inf, false}})
        EXPECT_EQ(Categorizer::audioCategory(c.duration),
                  c.music ? Category::music() : Category::sounds())
            << c.duration;
}

TEST(CategorizerSpeech, TextAndNumbers) {
    struct Case {
        std::string text;
        double noSpeech, logProb;
        std::optional<double> fraction;
        bool want;
    };
    const Case cases[] = {
        {"hello there", 0.0, 0.0, 1.0, false},            // two words
        {"[Music]", 0.0, 0.0, 1.0, false},                // only a bracketed word
        {"(applause) ♪", 0.0, 0.0, 1.0, false},           // parenthesised word and a music sign
        {"[Music] one two", 0.0, 0.0, 1.0, false},        // two words left
        {"Thanks for watching!", 0.0, 0.0, 1.0, false},   // a filler phrase
        {"  THANK YOU... ", 0.0, 0.0, 1.0, false},        // too short anyway
        {"Merci d'avoir regardé.", 0.0, 0.0, 1.0, false}, // the French phrase, full stop
        {"Merci d'avoir regarde\xcc\x81.", 0.0, 0.0, 1.0, false}, // decomposed é
        {"Sous-titres réalisés par la communauté d'Amara.org", 0.0, 0.0, 1.0, false},
        {"Thanks for watching, see you next week", 0.9, -2.0, std::nullopt, false},
        {"Thanks for watching, see you next week", 0.1, -0.5, std::nullopt, true},
        {"this is a real sentence", 0.0, 0.0, 0.25, true},
        {"this is a real sentence", 0.0, 0.0, 0.249, false},
        {"this is a real sentence", 0.99, -9.0, 0.3, true}, // the share decides alone
        {"this is a real sentence", 0.6, -0.5, std::nullopt, false},
        {"this is a real sentence", 0.59, -1.2, std::nullopt, false},
        {"this is a real sentence", 0.59, -1.19, std::nullopt, true},
        {"un*deux*trois", 0.0, 0.0, 1.0, true}, // asterisks separate words
    };
    for (const Case& c : cases)
        EXPECT_EQ(Categorizer::isSpeech(c.text, c.noSpeech, c.logProb, c.fraction), c.want)
            << c.text << " " << c.noSpeech << " " << c.logProb;
}

TEST(CategorizerPhoto, KeywordRulesThenRanking) {
    using T = Theme;
    struct Case {
        T model;
        std::vector<std::string> words;
        std::vector<T> ranking;
        T want;
    };
    const Case cases[] = {
        {T::travel, {"dog"}, {}, T::nature},
        {T::work, {"dog"}, {T::work, T::text}, T::work},
        {T::work, {"dog"}, {T::text, T::spaces, T::other, T::work}, T::text},
        {T::spaces, {"coffee", "dog"}, {}, T::nature}, // the animal rule comes first
        {T::hobby, {"coffee"}, {}, T::food},
        {T::spaces, {"Dog"}, {}, T::spaces}, // case-sensitive
        {T::nature, {"guitar"}, {T::hobby}, T::hobby},
        {T::food, {"bread"}, {T::nature, T::travel, T::spaces, T::food}, T::nature},
        {T::food, {}, {T::nature, T::food}, T::food}, // fewer than three: all count
        {T::other, {}, {T::nature, T::travel}, T::other},
        {T::other, {"cat"}, {T::food, T::travel, T::spaces}, T::food}, // nature, then ranking
    };
    for (const Case& c : cases)
        EXPECT_EQ(Categorizer::photoTheme(c.model, c.words, c.ranking), c.want)
            << rawValue(c.model) << " " << (c.words.empty() ? "" : c.words[0]);
}

TEST(CategorizerSets, SizesAndConcurrentFirstUse) {
    std::size_t sizes[4] = {};
    std::thread a([&] { sizes[0] = Categorizer::animalWords().size(); });
    std::thread b([&] { sizes[1] = Categorizer::animalWords().size(); });
    a.join();
    b.join();
    sizes[2] = Categorizer::hobbyWords().size();
    sizes[3] = Categorizer::foodWords().size();
    EXPECT_EQ(sizes[0], 26u);
    EXPECT_EQ(sizes[1], 26u);
    EXPECT_EQ(sizes[2], 16u);
    EXPECT_EQ(sizes[3], 16u);
    EXPECT_EQ(Categorizer::nonSpeechPhrases().size(), 7u);
}
