#include "engine/PhotoStep.h"

#include "catalogue/Slug.h"
#include "engine/VisionRules.h"

#include <algorithm>

namespace quorrel {

namespace {

constexpr int pictureSide = 768;
constexpr int thumbnailSide = 256;
constexpr int screenTextLines = 2;
constexpr std::size_t maxScreenWords = 5;

} // namespace

std::optional<RgbaImage> analyzePhoto(SortedFile& file, const MediaItem& item,
                                      const std::filesystem::path& contents,
                                      const std::vector<std::string>& customFolders,
                                      Pass1Watch& watch, const StepAnalysers& analysers,
                                      bool useDescriber) {
    const std::int64_t id = item.id;

    // The picture is read once, at 768 pixels; every model works on this copy.
    watch.beginStep(id, "decode");
    std::optional<RgbaImage> picture;
    std::optional<RgbaImage> thumbnail;
    if (!watch.isOff("decode")) {
        try {
            picture = analysers.thumbnail(item.url, contents, pictureSide);
            if (picture && picture->empty())
                picture.reset();
            if (picture)
                thumbnail = analysers.scaled(*picture, thumbnailSide);
        } catch (const std::exception&) {
            picture.reset();
            thumbnail.reset();
        }
    }

    if (item.isScreenshot) {
        file.category = Category::screenshots();
        watch.beginStep(id, "text");
        std::vector<std::string> words;
        if (picture && !watch.isOff("text")) {
            try {
                words = Slug::words(analysers.recognizeText(*picture, screenTextLines));
            } catch (const std::exception&) {
                words.clear();
            }
            if (words.size() > maxScreenWords)
                words.resize(maxScreenWords);
        }
        if (words.empty())
            words = {"screenshot"};
        Label label;
        label.category = file.category.folderName();
        label.words = words;
        label.source = Label::Source::rule;
        file.words = std::move(words);
        file.label = std::move(label);
        return thumbnail;
    }

    const std::vector<std::string> nameWords = Slug::words(item.url.stem().string());
    if (!picture) {
        file.words = nameWords;
        return std::nullopt;
    }

    if (useDescriber && analysers.describePhoto) {
        std::optional<Label> described;
        try {
            described = analysers.describePhoto(*picture, customFolders);
        } catch (const std::exception&) {
            described.reset(); // CLIP and the classifier decide instead
        }
        if (described) {
            const bool isFolder = std::find(customFolders.begin(), customFolders.end(),
                                            described->category) != customFolders.end();
            file.category =
                isFolder ? Category::custom(described->category)
                         : Category::theme(
                               themeFromRawValue(described->category).value_or(Theme::other));
            file.words = described->words;
            file.label = std::move(described);
            return thumbnail;
        }
    }

    std::optional<ClipMatcher::Vector> embedding;
    if (analysers.hasClip() && !watch.isOff("clip")) {
        watch.beginStep(id, "clip");
        embedding = analysers.embedding(*picture);
    }

    watch.beginStep(id, "vision");
    std::vector<VisionRules::Observation> observations;
    if (!watch.isOff("vision")) {
        try {
            observations = analysers.classify(*picture, embedding ? &*embedding : nullptr);
        } catch (const std::exception&) {
            observations.clear();
        }
    }

    Category category = Category::theme(Theme::other);
    try {
        if (!customFolders.empty()) {
            // Only CLIP picks a custom folder; anything else stays Other.
            if (embedding)
                if (std::optional<std::string> name =
                        analysers.bestFolder(*embedding, customFolders))
                    category = Category::custom(std::move(*name));
        } else if (embedding) {
            category = Category::theme(analysers.bestTheme(*embedding));
        } else {
            category = Category::theme(VisionRules::themeFromVision(observations));
        }
    } catch (const std::exception&) {
        category = Category::theme(Theme::other);
    }

    std::vector<std::string> words = VisionRules::visionWords(observations);
    if (words.empty() && !embedding)
        words = nameWords;

    Label label;
    label.category = category.folderName();
    label.words = words;
    label.source = Label::Source::clip;
    file.category = std::move(category);
    file.words = std::move(words);
    file.label = std::move(label);
    return thumbnail;
}

} // namespace quorrel
