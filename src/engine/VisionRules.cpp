#include "engine/VisionRules.h"

#include "catalogue/Slug.h"

#include <algorithm>
#include <map>

namespace quorrel::VisionRules {

namespace {

constexpr std::size_t maxIdentifiers = 4;
constexpr std::size_t maxWords = 5;
constexpr float selfiesWeight = 0.5f;

std::set<std::string> identifierWords(const std::string& identifier) {
    std::set<std::string> words;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t end = std::min(identifier.find('_', start), identifier.size());
        if (end > start)
            words.insert(identifier.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool sharesWord(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(),
                       [&](const std::string& word) { return b.contains(word); });
}

} // namespace

const std::map<Theme, std::set<std::string>>& visionKeywords() {
    // Built once, never destroyed: analysis threads may still read it at exit.
    static const auto* table = new std::map<Theme, std::set<std::string>>{
        {Theme::food,
         {"food",       "dessert", "baked", "goods",    "cake",      "pastry",   "bread",
          "coffee",     "tea",     "drink", "beverage", "cup",       "fruit",    "vegetable",
          "meal",       "dish",    "pizza", "salad",    "burger",    "sandwich", "breakfast",
          "restaurant", "cafe",    "wine",  "cocktail", "chocolate", "pancake",  "cookie",
          "ice",        "cream",   "sushi", "pasta",    "juice",     "smoothie"}},
        {Theme::nature,
         {"outdoor",   "sky",   "mountain", "beach",     "ocean",  "sea",    "lake",
          "river",     "water", "tree",     "forest",    "plant",  "flower", "grass",
          "animal",    "dog",   "cat",      "bird",      "pet",    "horse",  "sunset",
          "sunrise",   "cloud", "clouds",   "landscape", "snow",   "garden", "desert",
          "waterfall", "shore", "coast",    "canine",    "feline", "mammal", "foliage"}},
        {Theme::travel,
         {"airplane", "aircraft", "airport",  "street",   "city",    "cityscape", "bridge",
          "monument", "tower",    "landmark", "car",      "vehicle", "train",     "boat",
          "hotel",    "road",     "luggage",  "suitcase", "map",     "plaza",     "skyscraper"}},
        {Theme::spaces, {"interior", "room",     "furniture",    "bedroom",    "kitchen", "living",
                         "sofa",     "couch",    "decor",        "decoration", "shelf",   "lamp",
                         "house",    "building", "architecture", "wall",       "window",  "bed",
                         "table",    "chair",    "shop",         "store"}},
        {Theme::sport, {"sport",   "sports",   "exercise", "gym",       "yoga",       "running",
                        "fitness", "swimming", "surfing",  "surfboard", "skateboard", "bicycle",
                        "cycling", "ball",     "tennis",   "soccer",    "basketball", "climbing",
                        "hiking",  "dumbbell", "spa",      "workout"}},
        {Theme::work,
         {"computer", "laptop", "office", "desk", "keyboard", "monitor", "screen", "electronics",
          "phone", "tablet", "meeting", "notebook", "pen", "gadget", "headphones"}},
        {Theme::outfits,
         {"clothing", "dress",    "shoes",      "shoe",      "footwear",    "handbag", "bag",
          "jewelry",  "hat",      "jacket",     "jeans",     "coat",        "fashion", "shirt",
          "skirt",    "sneakers", "sunglasses", "accessory", "accessories", "watch"}},
        {Theme::selfies,
         {"people", "person", "adult", "portrait", "face", "selfie", "woman", "man", "girl", "boy",
          "child", "baby"}},
        {Theme::hobby,
         {"musical", "instrument", "guitar", "piano", "art", "painting", "drawing", "camera", "toy",
          "toys", "game", "craft", "sculpture", "book", "books", "vinyl", "record"}},
        {Theme::text,
         {"document", "text", "paper", "sign", "poster", "menu", "receipt", "screenshot",
          "handwriting", "letter"}},
    };
    return *table;
}

Theme themeFromVision(const std::vector<Observation>& observations) {
    const auto& keywords = visionKeywords();
    std::map<Theme, float> scores;
    for (const Observation& observation : observations) {
        const std::set<std::string> words = identifierWords(observation.identifier);
        for (const auto& [theme, themeWords] : keywords) {
            if (!sharesWord(words, themeWords))
                continue;
            const float gain = theme == Theme::selfies ? observation.confidence * selfiesWeight
                                                       : observation.confidence;
            scores[theme] += gain;
        }
    }
    std::optional<std::pair<Theme, float>> best;
    for (const auto& [theme, score] : scores)
        if (!best || score > best->second)
            best = {theme, score};
    // Both sides are 32-bit floats: a score of exactly 0.15 does not pass.
    if (best && best->second > themeThreshold)
        return best->first;
    return Theme::other;
}

std::vector<std::string> visionWords(const std::vector<Observation>& observations) {
    std::string text;
    std::size_t taken = 0;
    for (const Observation& observation : observations) {
        if (taken == maxIdentifiers)
            break;
        if (!(observation.confidence > wordThreshold))
            continue;
        std::string identifier = observation.identifier;
        std::replace(identifier.begin(), identifier.end(), '_', ' ');
        if (taken > 0)
            text += ' ';
        text += identifier;
        ++taken;
    }
    std::vector<std::string> words = Slug::words(text);
    if (words.size() > maxWords)
        words.resize(maxWords);
    return words;
}

} // namespace quorrel::VisionRules
