#include "engine/AudioStep.h"

#include "analysis/Categorizer.h"
#include "catalogue/Slug.h"
#include "platform/files/FileInfo.h"
#include "platform/media/MediaTags.h"

namespace quorrel {

namespace {
constexpr std::size_t maxWords = 6;
} // namespace

void labelAudio(SortedFile& file, const AudioFacts& facts) {
    const Category category = Categorizer::audioCategory(facts.duration);
    std::string text;
    for (const std::optional<std::string>& part : {facts.title, facts.artist}) {
        if (!part)
            continue;
        if (!text.empty())
            text += ' ';
        text += *part;
    }
    if (text.empty())
        text = file.original.stem().string();
    std::vector<std::string> words = Slug::words(text);
    if (words.size() > maxWords)
        words.resize(maxWords);

    Label label;
    label.category = category.folderName();
    label.words = words;
    label.source = Label::Source::rule;
    file.category = category;
    file.words = std::move(words);
    file.label = std::move(label);
}

void analyzeAudio(SortedFile& file, const std::filesystem::path& contents) {
    AudioFacts facts; // a file that does not open: 0 seconds, no tags
    // A FIFO or device put in the file's place since the scan is never opened.
    const std::optional<RegularFile> regular = RegularFile::open(contents);
    if (std::optional<MediaTags::Tags> tags = regular ? MediaTags::read(contents) : std::nullopt) {
        facts.duration = tags->duration;
        facts.title = tags->title;
        facts.artist = tags->artist;
    }
    labelAudio(file, facts);
}

} // namespace quorrel
