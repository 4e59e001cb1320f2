/*
 * Reads a media file's length, title and artist through FFmpeg. read opens the container, probes
 * its streams, then prefers container-level values and turns to the first audio stream for
 * whatever is absent.
 */
#include "platform/media/MediaTags.h"

#include <limits>
#include <memory>

#include "platform/media/FfmpegHandles.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace quorrel::MediaTags {

namespace {

// An empty value counts as absent, which lets read go on to the audio stream's tag.
std::optional<std::string> tag(const AVDictionary* dictionary, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
    if (!entry || !entry->value || !*entry->value)
        return std::nullopt;
    return std::string(entry->value);
}

} // namespace

std::optional<Tags> read(const std::filesystem::path& file) {
    const Ffmpeg::Input format = Ffmpeg::openInput(file);
    if (!format)
        return std::nullopt;
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;

    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !audio; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio = format->streams[i];

    Tags tags;
    // Container durations count in AV_TIME_BASE units, so 2500000 is 2.5 seconds; a stream's count
    // in its own time base, so 96000 ticks of 1/48000 are 2 seconds.
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
        tags.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    } else if (audio && audio->duration != AV_NOPTS_VALUE && audio->time_base.den > 0) {
        tags.duration = static_cast<double>(audio->duration) * av_q2d(audio->time_base);
    } else {
        tags.duration = std::numeric_limits<double>::infinity();
    }
    tags.title = tag(format->metadata, "title");
    tags.artist = tag(format->metadata, "artist");
    if (audio) {
        // Each tag falls back separately, so title and artist may come from different places.
        if (!tags.title)
            tags.title = tag(audio->metadata, "title");
        if (!tags.artist)
            tags.artist = tag(audio->metadata, "artist");
    }
    return tags;
}

} // namespace quorrel::MediaTags
