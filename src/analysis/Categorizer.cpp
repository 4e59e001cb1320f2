/*
 * Settles categories with fixed word lists and thresholds, mostly where a model's answer needs
 * checking or is absent. The speech functions read the same hints: one answers only in clear
 * cases, one answers in every case, and one corrects a model's choice. `isSpeech` judges a
 * transcript, and `photoTheme` corrects a photo's theme first by words and then by a ranking. The
 * functions keep no state between calls; they share only tables that are built on first use and
 * not changed afterwards.
 */
#include "analysis/Categorizer.h"

#include "catalogue/Slug.h"
#include "platform/text/Regex.h"
#include "platform/text/TextFold.h"
#include "platform/text/Unicode.h"
#include "platform/text/UnicodeScan.h"

#include <algorithm>
#include <cmath>

namespace quorrel::Categorizer {

namespace {

using Set = std::unordered_set<std::string>;

// Built once, never destroyed: analysis threads may outlive static destruction.
const Set& leaked(std::initializer_list<const char*> texts) {
    auto* set = new Set();
    // Entries are stored in composed form (NFC), so a lookup must normalise its text the same way
    // or accented phrases would not be found.
    for (const char* text : texts)
        set->insert(Unicode::nfc(text));
    return *set;
}

// `words` is only a reference, which stays valid because the word sets are never destroyed.
struct ThemeRule {
    const Set& words;
    std::vector<Theme> appliesTo;
    Theme result;
};

// The order counts, because `photoTheme` stops at the first rule that fits. With the model's theme
// `other` and the words "dog" and "cake", the animal rule wins and gives `nature`.
const std::vector<ThemeRule>& themeRules() {
    static const auto* rules = new std::vector<ThemeRule>{
        {animalWords(),
         {Theme::other, Theme::spaces, Theme::selfies, Theme::outfits, Theme::travel},
         Theme::nature},
        {hobbyWords(), {Theme::nature, Theme::other, Theme::spaces}, Theme::hobby},
        {foodWords(),
         {Theme::nature, Theme::spaces, Theme::other, Theme::hobby, Theme::selfies},
         Theme::food},
    };
    return *rules;
}

// Bracketed and parenthesised passages, music signs and asterisks.
const Regex& nonWordMarks() {
    static const auto* regex = new Regex(R"(\[[^\]]*\]|\([^)]*\)|[♪♫*])");
    return *regex;
}

// Each removed passage leaves a blank, so the words around it do not run together: "go[noise]on"
// becomes "go on".
std::string withoutNonWordMarks(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    for (const Regex::Match& match : nonWordMarks().findAll(text)) {
        out.append(text.substr(from, match.whole.begin - from));
        out += ' ';
        from = match.whole.end;
    }
    // `substr` throws for a start beyond the end, hence the clamp. Text without marks is copied
    // whole here.
    out.append(text.substr(std::min(from, text.size())));
    return out;
}

// Counts the places where a word begins, so several separators in a row, or at either end, add
// nothing.
std::size_t wordCount(const std::u32string& text) {
    std::size_t count = 0;
    bool inWord = false;
    for (char32_t c : text) {
        const bool separator = UnicodeScan::isWhiteSpace(c) || UnicodeScan::isPunctuation(c);
        if (!separator && !inWord)
            ++count;
        inWord = !separator;
    }
    return count;
}

} // namespace

// Words are compared whole and exactly, which is why singular and plural are listed separately.
// New entries here and in the next two lists must be in lower case to match lower-case words.
const Set& animalWords() {
    static const Set& set =
        leaked({"dog",      "dogs",       "puppy",   "puppies", "cat",       "cats",      "kitten",
                "kittens",  "pomeranian", "terrier", "bulldog", "husky",     "schnauzer", "collie",
                "shepherd", "fox",        "bird",    "birds",   "butterfly", "animal",    "animals",
                "pet",      "horse",      "deer",    "chien",   "chat"});
    return set;
}

const Set& hobbyWords() {
    static const Set& set =
        leaked({"painting", "paint", "drawing", "art", "artwork", "illustration", "ink", "sketch",
                "figurine", "figurines", "toy", "toys", "camera", "guitar", "piano", "lego"});
    return set;
}

const Set& foodWords() {
    static const Set& set =
        leaked({"coffee", "latte", "cappuccino", "tea", "mug", "cake", "food", "drink", "cocktail",
                "dessert", "bagel", "croissant", "raspberries", "berries", "breakfast", "meal"});
    return set;
}

// These are compared with the whole trimmed text and not searched for inside it, so a longer
// sentence that contains one is not refused on that ground.
const Set& nonSpeechPhrases() {
    static const Set& set =
        leaked({"thank you", "thanks for watching", "merci", "merci d'avoir regardé",
                "sous-titres réalisés par la communauté d'amara.org", "you", "music"});
    return set;
}

// An empty result means the hints are not clear enough. Three frames with a face of 0.04 give
// `talkingHead`, no face at all gives `voiceover`, and one or two frames stay undecided.
std::optional<VideoType> confidentSpeechType(const VideoHints& hints) {
    if (!hints.hasSpeech)
        return std::nullopt;
    if (Slug::words(hints.transcript).size() < 3)
        return std::nullopt;
    if (hints.framesWithFace >= 3 && hints.largestFace >= 0.04)
        return VideoType::talkingHead;
    if (hints.framesWithFace == 0)
        return VideoType::voiceover;
    return std::nullopt;
}

// Has looser limits than `confidentSpeechType` and always answers. Two frames with a largest face
// of 0.035 are undecided there but `talkingHead` here.
VideoType fallbackVideoType(const VideoHints& hints) {
    if (!hints.hasSpeech)
        return VideoType::broll;
    if (hints.framesWithFace < 2)
        return VideoType::voiceover;
    if (hints.largestFace >= 0.03)
        return VideoType::talkingHead;
    return VideoType::voiceover;
}

// The sound overrules the model both ways: without speech the result is `broll`, and with speech
// it is never `broll`.
VideoType videoType(VideoType model, const VideoHints& hints) {
    if (!hints.hasSpeech)
        return VideoType::broll;
    if (model == VideoType::broll)
        return VideoType::voiceover;
    return model;
}

Category audioCategory(double duration) {
    // An unknown length (NaN or infinite) counts as a short sound. Exactly 10 seconds is already
    // music.
    if (!std::isfinite(duration) || duration < 10.0)
        return Category::sounds();
    return Category::music();
}

bool isSpeech(std::string_view text, double noSpeechProbability, double avgLogProb,
              std::optional<double> speechFraction) {
    const std::string cleaned = withoutNonWordMarks(text);
    // Counted after the marks are removed, so a transcript that is only "[Music]" has no words and
    // is refused.
    if (wordCount(UnicodeScan::decode(cleaned)) < 3)
        return false;
    const std::u32string lowered = UnicodeScan::decode(TextFold::lowercased(cleaned));
    // Case and outer punctuation are removed so that "Thanks for watching!" meets its entry in the
    // list.
    const std::u32string trimmed = UnicodeScan::trimmed(lowered, [](char32_t c) {
        return UnicodeScan::isWhiteSpace(c) || UnicodeScan::isPunctuation(c);
    });
    if (nonSpeechPhrases().count(Unicode::nfc(UnicodeScan::encode(trimmed))))
        return false;
    // When a measured speech fraction is given it decides alone, and the two scores below are not
    // looked at.
    if (speechFraction)
        return *speechFraction >= speechFractionThreshold;
    return noSpeechProbability < 0.6 && avgLogProb > -1.2;
}

Theme photoTheme(Theme model, const std::vector<std::string>& words,
                 const std::vector<Theme>& clipRanking) {
    Set given;
    for (const std::string& word : words)
        given.insert(Unicode::nfc(word)); // texts compare by canonical equivalence
    Theme result = model;
    for (const ThemeRule& rule : themeRules()) {
        const bool shares = std::any_of(given.begin(), given.end(),
                                        [&](const std::string& w) { return rule.words.count(w); });
        // Tests the model's own theme and not `result`, so a shared word changes nothing when the
        // model chose a theme the rule does not list.
        if (shares && std::find(rule.appliesTo.begin(), rule.appliesTo.end(), model) !=
                          rule.appliesTo.end()) {
            result = rule.result;
            break;
        }
    }
    // A theme set by a word rule goes through this check too; `other` and an empty ranking skip
    // it.
    if (result != Theme::other && !clipRanking.empty()) {
        // Looks at three places, or fewer in a shorter ranking. For food, travel, nature, hobby,
        // the result `nature` stays, while `hobby` in fourth place is replaced by `food`.
        const auto top = clipRanking.begin() + std::min<std::ptrdiff_t>(3, clipRanking.size());
        if (std::find(clipRanking.begin(), top, result) == top)
            result = clipRanking.front();
    }
    return result;
}

} // namespace quorrel::Categorizer
