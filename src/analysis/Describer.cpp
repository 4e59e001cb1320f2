#include "analysis/Describer.h"

#include "analysis/Categorizer.h"
#include "analysis/ClipMatcher.h"
#include "analysis/DescriberPrompts.h"
#include "analysis/ImageTools.h"
#include "catalogue/Slug.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"

#include <exception>
#include <utility>

namespace quorrel {

namespace {

using LabelFormat::Parsed;

std::vector<std::string> firstWords(std::string_view text) {
    std::vector<std::string> words = Slug::words(text);
    if (words.size() > 6)
        words.resize(6);
    return words;
}

// The words after the reply's last "|" (the whole reply without one).
std::vector<std::string> wordsOfLastPart(std::string_view reply) {
    const std::size_t bar = reply.rfind('|');
    return firstWords(bar == std::string_view::npos ? reply : reply.substr(bar + 1));
}

Label makeLabel(std::string category, std::vector<std::string> words, Label::Source source,
                std::string raw) {
    Label label;
    label.category = std::move(category);
    label.words = std::move(words);
    label.source = source;
    label.raw = std::move(raw);
    return label;
}

} // namespace

Describer::Describer(std::shared_ptr<const VisionLanguageModel> vlm,
                     std::shared_ptr<const ClipMatcher> clip)
    : m_vlm(std::move(vlm)), m_clip(std::move(clip)) {}

Label Describer::describePhoto(const RgbaImage& image,
                               const std::vector<std::string>& customFolders) const {
    const bool folders = !customFolders.empty();
    const std::vector<LabelFormat::Choice> choices =
        folders ? LabelFormat::folderChoices(customFolders) : LabelFormat::themeChoices();
    const std::vector<std::string> allowed = LabelFormat::names(choices);
    const std::string prompt = LabelFormat::photoPrompt(choices);

    // The image's CLIP vector, made at most once; absent without a matcher or when it fails.
    std::optional<std::optional<ClipMatcher::Vector>> embedding;
    auto embedded = [&]() -> const std::optional<ClipMatcher::Vector>& {
        if (!embedding) {
            embedding.emplace();
            if (m_clip) {
                try {
                    embedding->emplace(m_clip->embed(image));
                } catch (const std::exception&) {
                }
            }
        }
        return *embedding;
    };
    std::vector<ClipMatcher::ThemeScore> scores;
    if (!folders && m_clip) {
        if (const auto& vector = embedded()) {
            try {
                scores = m_clip->themeScores(*vector);
            } catch (const std::exception&) {
            }
        }
    }

    auto accepted = [&](const std::optional<Parsed>& parsed) {
        return parsed && parsed->words.size() >= 2 &&
               !LabelFormat::copiesPrompt(parsed->words, prompt);
    };

    Label label;
    const std::string reply = m_vlm->generate(prompt, image, photoMaxSide);
    const std::optional<Parsed> first = LabelFormat::parse(reply, allowed);
    if (accepted(first)) {
        label = makeLabel(first->category, first->words, Label::Source::vlm, reply);
    } else {
        // The retry never fails the call: a model error there counts as an unusable reply.
        std::string retried;
        try {
            retried = m_vlm->generate(LabelFormat::retryPrompt(prompt, reply), image, photoMaxSide);
        } catch (const std::exception&) {
        }
        const std::optional<Parsed> second = LabelFormat::parse(retried, allowed);
        if (accepted(second)) {
            label = makeLabel(second->category, second->words, Label::Source::vlmRetry, retried);
        } else {
            const std::optional<Parsed>& parsed = first ? first : second;
            std::vector<std::string> words =
                parsed && !parsed->words.empty() ? parsed->words : wordsOfLastPart(reply);
            std::string category;
            Label::Source source = Label::Source::vlmRetry;
            if (parsed) {
                category = parsed->category;
            } else {
                source = Label::Source::clip;
                category = std::string(rawValue(Theme::other));
                if (folders) {
                    if (const auto& vector = embedded()) {
                        try {
                            if (const auto best = m_clip->bestFolder(*vector, customFolders))
                                category = best->name;
                        } catch (const std::exception&) {
                        }
                    }
                } else if (!scores.empty()) {
                    category = std::string(rawValue(scores.front().theme));
                }
            }
            if (LabelFormat::copiesPrompt(words, prompt))
                words.clear();
            label = makeLabel(std::move(category), std::move(words), source, retried);
        }
    }

    label.modelCategory = label.category;
    if (!folders) {
        if (const auto theme = themeFromRawValue(label.category)) {
            std::vector<Theme> ranking;
            for (const ClipMatcher::ThemeScore& score : scores)
                ranking.push_back(score.theme);
            label.category =
                std::string(rawValue(Categorizer::photoTheme(*theme, label.words, ranking)));
        }
    }
    return label;
}

Label Describer::describeVideo(const RgbaImage& triptych, const VideoHints& hints) const {
    const std::string reply =
        m_vlm->generate(LabelFormat::videoPrompt(hints), triptych, videoMaxSide);
    const std::optional<Parsed> parsed =
        LabelFormat::parse(reply, LabelFormat::names(LabelFormat::videoChoices()));
    VideoType type = VideoType::broll;
    if (hints.hasSpeech)
        type = parsed && parsed->category == rawValue(VideoType::talkingHead)
                   ? VideoType::talkingHead
                   : VideoType::voiceover;
    std::vector<std::string> words = parsed ? parsed->words : std::vector<std::string>{};
    if (hints.hasSpeech && words.size() < 2)
        words = firstWords(hints.transcript);
    Label label =
        makeLabel(std::string(rawValue(type)), std::move(words), Label::Source::vlm, reply);
    if (parsed)
        label.modelCategory = parsed->category;
    return label;
}

std::vector<std::optional<Label>>
Describer::describePhotoSheet(const std::vector<RgbaImage>& images) const {
    std::vector<std::optional<Label>> labels(images.size());
    if (images.empty())
        return labels;
    std::map<std::int64_t, Parsed> entries;
    if (const auto sheet = ImageTools::numberedSheet(images, sheetCell)) {
        const std::vector<LabelFormat::Choice> choices = LabelFormat::themeChoices();
        const auto count = static_cast<std::int64_t>(images.size());
        const std::string reply =
            m_vlm->generate(LabelFormat::sheetPrompt(count, choices), *sheet, videoMaxSide);
        entries = LabelFormat::parseSheet(reply, count, LabelFormat::names(choices));
        for (const auto& [number, entry] : entries) {
            Label label = makeLabel(entry.category, entry.words, Label::Source::vlm, reply);
            label.modelCategory = entry.category;
            labels[static_cast<std::size_t>(number - 1)] = std::move(label);
        }
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (labels[i])
            continue;
        try {
            labels[i] = describePhoto(images[i], {});
        } catch (const std::exception&) {
        }
    }
    return labels;
}

} // namespace quorrel
