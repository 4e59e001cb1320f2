#include "catalogue/Theme.h"

#include "catalogue/TitledCase.h"

namespace quorrel {
namespace {

struct ThemeInfo {
    std::string_view title;
    std::string_view prefix;
    std::string_view definition;
};

// Indexed by the case.
constexpr std::array<ThemeInfo, 11> themeInfo = {{
    {"Selfies", "Selfies", "a person's face is the subject (selfies, close portraits)"},
    {"Outfits", "Outfits", "clothes are the point (outfit, fashion look, shoes, bags, jewelry)"},
    {"Food & cafés", "Food", "food and drinks, cafés, restaurants"},
    {"Travel", "Travel",
     "trips and cities (landmarks, streets, hotels, airports, planes, road trips)"},
    {"Nature", "Nature", "landscapes, sky, sea, forests, plants, animals, even with a person"},
    {"Spaces", "Spaces", "interiors and architecture (rooms, decor, shops, buildings)"},
    {"Sport & wellness", "Sport", "workouts, gym, yoga, running, surfing, skating, spa"},
    {"Hobby", "Hobby", "music, art, drawing, photography gear, games, toys, crafts"},
    {"Work", "Work", "desks, laptops, offices, meetings, products"},
    {"Text & captions", "Text", "mostly text to read (signs, posters, notes, documents)"},
    {"Other", "Other", "none of these"},
}};

constexpr std::array<std::string_view, 3> selfiesPrompts = {
    "a selfie", "a close-up portrait of a person's face", "a mirror selfie taken with a phone"};
constexpr std::array<std::string_view, 3> outfitsPrompts = {
    "a fashion photo of a person's outfit", "a full body photo of a person showing their clothes",
    "a flat lay of clothes, shoes and jewelry"};
constexpr std::array<std::string_view, 4> foodPrompts = {
    "a photo of food", "a photo of a coffee in a café", "a plate of food in a restaurant",
    "a photo of a drink or a dessert"};
constexpr std::array<std::string_view, 4> travelPrompts = {
    "a travel photo of a famous landmark", "a photo of a city street",
    "a photo of a hotel, an airport or a plane window", "a photo of a road trip"};
constexpr std::array<std::string_view, 8> naturePrompts = {
    "a photo of a landscape",
    "a photo of mountains, a forest, a lake or the sea",
    "a photo of a dog",
    "a photo of a cat",
    "a photo of an animal",
    "a photo of the sky, clouds or a sunset",
    "a photo of flowers or plants",
    "an aerial or satellite view of the earth"};
constexpr std::array<std::string_view, 3> spacesPrompts = {
    "a photo of a room interior", "a photo of home decor", "a photo of architecture"};
constexpr std::array<std::string_view, 4> sportPrompts = {
    "a photo of a workout at the gym", "a photo of yoga or running",
    "a photo of a person doing sport", "a photo of surfing or skateboarding"};
constexpr std::array<std::string_view, 5> hobbyPrompts = {
    "a photo of a musical instrument", "a photo of a painting or an artwork",
    "a photo of a camera or photography gear", "a photo of toys or figurines", "a photo of crafts"};
constexpr std::array<std::string_view, 4> workPrompts = {
    "a photo of a laptop on a desk", "a photo of an office at work", "a photo of a meeting",
    "a product photo of a gadget"};
constexpr std::array<std::string_view, 3> textPrompts = {
    "a photo of text", "a photo of a sign with words", "a document or a poster with writing"};
constexpr std::array<std::string_view, 1> otherPrompts = {"a photo"};

const ThemeInfo& info(Theme theme) {
    return themeInfo[static_cast<std::size_t>(theme)];
}

} // namespace

std::string_view rawValue(Theme theme) {
    return info(theme).title;
}

std::string_view prefix(Theme theme) {
    return info(theme).prefix;
}

std::string_view definition(Theme theme) {
    return info(theme).definition;
}

std::span<const std::string_view> clipPrompts(Theme theme) {
    switch (theme) {
    case Theme::selfies:
        return selfiesPrompts;
    case Theme::outfits:
        return outfitsPrompts;
    case Theme::food:
        return foodPrompts;
    case Theme::travel:
        return travelPrompts;
    case Theme::nature:
        return naturePrompts;
    case Theme::spaces:
        return spacesPrompts;
    case Theme::sport:
        return sportPrompts;
    case Theme::hobby:
        return hobbyPrompts;
    case Theme::work:
        return workPrompts;
    case Theme::text:
        return textPrompts;
    case Theme::other:
        return otherPrompts;
    }
    return otherPrompts;
}

std::optional<Theme> themeFromRawValue(std::string_view text) {
    return detail::caseTitled(allThemes, text);
}

void from_json(const Json::Value& json, Theme& theme) {
    theme = detail::decodeTitled(json, allThemes, "theme");
}

} // namespace quorrel
