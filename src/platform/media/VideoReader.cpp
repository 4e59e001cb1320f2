#include "platform/media/VideoReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/media/FfmpegHandles.h"
#include "platform/media/ImageDecoder.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

namespace quorrel {

// ---- frame choice and geometry -------------------------------------------------------------

namespace VideoFrames {

bool Nearest::offer(double time) {
    if (m_done)
        return false;
    if (time > m_target + m_tolerance) {
        m_done = true;
        return false;
    }
    bool better = false;
    if (std::abs(time - m_target) <= m_tolerance &&
        (!m_best || std::abs(time - m_target) < std::abs(*m_best - m_target))) {
        m_best = time;
        better = true;
    }
    // Frames come in time order: once one lies at or after the target, later ones are farther.
    if (time >= m_target)
        m_done = true;
    return better;
}

Size displaySize(int codedWidth, int codedHeight, double sampleAspect, int quarterTurns,
                 double maxSide) {
    double width = codedWidth;
    double height = codedHeight;
    if (std::isfinite(sampleAspect) && sampleAspect > 0)
        width *= sampleAspect;
    if (quarterTurns % 2 != 0)
        std::swap(width, height);
    double factor = 1;
    if (std::isfinite(maxSide) && maxSide > 0)
        factor = std::min(1.0, maxSide / std::max(width, height));
    return {std::max(1, static_cast<int>(std::lround(width * factor))),
            std::max(1, static_cast<int>(std::lround(height * factor)))};
}

RgbaImage orient(const RgbaImage& image, int quarterTurns, bool mirror) {
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    if (quarterTurns == 0 && !mirror)
        return image;
    const bool swap = quarterTurns % 2 != 0;
    RgbaImage out(swap ? image.height : image.width, swap ? image.width : image.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int ox = mirror ? out.width - 1 - x : x; // mirrored after the turn
            int sx = 0, sy = 0;
            switch (quarterTurns) {
            case 0:
                sx = ox, sy = y;
                break;
            case 1:
                sx = y, sy = image.height - 1 - ox;
                break; // clockwise
            case 2:
                sx = image.width - 1 - ox, sy = image.height - 1 - y;
                break;
            default:
                sx = image.width - 1 - y, sy = ox;
                break; // counter-clockwise
            }
            std::memcpy(out.row(y) + static_cast<std::size_t>(x) * 4,
                        image.row(sy) + static_cast<std::size_t>(sx) * 4, 4);
        }
    }
    return out;
}

} // namespace VideoFrames

// ---- the reader ----------------------------------------------------------------------------

namespace {

// Decoder threads per reader: pass 1 already analyses a file per processor, so each decode
// keeps to its own thread.
constexpr int decoderThreads = 1;

// "2024-01-02T03:04:05.000000Z" (fraction and zone optional; no zone is UTC).
std::optional<std::chrono::system_clock::time_point> parseCreationTime(const char* text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    if (std::sscanf(text, "%4d-%2d-%2d%*1[T ]%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const char* rest = text + used;
    double fraction = 0;
    if (*rest == '.') {
        const char* start = rest;
        ++rest;
        while (*rest >= '0' && *rest <= '9')
            ++rest;
        fraction = std::strtod(std::string(start, rest).c_str(), nullptr);
    }
    int offsetMinutes = 0;
    if (*rest == '+' || *rest == '-') {
        int oh = 0, om = 0;
        if (std::sscanf(rest + 1, "%2d:%2d", &oh, &om) < 1 &&
            std::sscanf(rest + 1, "%2d%2d", &oh, &om) < 1)
            return std::nullopt;
        offsetMinutes = (*rest == '-' ? -1 : 1) * (oh * 60 + om);
    }
    using namespace std::chrono;
    const auto when = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) -
                      minutes(offsetMinutes) +
                      duration_cast<system_clock::duration>(duration<double>(fraction));
    return time_point_cast<system_clock::duration>(when);
}

// How far before the target the reader seeks: first to the target itself (the demuxer goes
// back to a key frame), then further back when the container's seek overshoots.
constexpr double seekMargins[] = {0.0, 2.0, 10.0, std::numeric_limits<double>::infinity()};

} // namespace

struct VideoReader::State {
    std::stop_token stop;
    Ffmpeg::Format format;
    Ffmpeg::Codec decoder;
    Ffmpeg::Packet packet{av_packet_alloc()};
    Ffmpeg::Frame decoded{av_frame_alloc()};
    Ffmpeg::Frame kept{av_frame_alloc()};
    int videoIndex = -1;
    int quarterTurns = 0;
    bool mirror = false;

    static int interrupt(void* opaque) {
        return static_cast<const State*>(opaque)->stop.stop_requested() ? 1 : 0;
    }
    void checkStop() const {
        if (stop.stop_requested())
            throw Cancelled();
    }
    const AVStream* video() const {
        return videoIndex >= 0 ? format->streams[videoIndex] : nullptr;
    }

    // Positions the demuxer at the key frame at or before a stream time (seconds); a file that
    // cannot seek is read from where it is.
    void seek(double streamTime) {
        const AVStream* stream = video();
        avcodec_flush_buffers(decoder.get());
        const auto ts = static_cast<int64_t>(std::llround(streamTime / av_q2d(stream->time_base)));
        if (av_seek_frame(format.get(), videoIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            checkStop();
    }

    // Decodes forward, offering every frame's time, until no later frame can be nearer or the
    // stream ends; the best frame is left in `kept`, the first frame's time in `first`.
    void decode(VideoFrames::Nearest& nearest, std::optional<double>& first) {
        const double timeBase = av_q2d(video()->time_base);
        auto receive = [&]() {
            while (!nearest.done()) {
                if (avcodec_receive_frame(decoder.get(), decoded.get()) < 0)
                    return;
                const int64_t ts = decoded->best_effort_timestamp;
                if (ts != AV_NOPTS_VALUE) {
                    const double time = static_cast<double>(ts) * timeBase;
                    if (!first)
                        first = time;
                    if (nearest.offer(time)) {
                        av_frame_unref(kept.get());
                        av_frame_move_ref(kept.get(), decoded.get());
                    }
                }
                av_frame_unref(decoded.get());
            }
        };
        bool ended = false;
        while (!nearest.done() && !ended) {
            checkStop();
            if (av_read_frame(format.get(), packet.get()) < 0) {
                checkStop();
                ended = true;
                avcodec_send_packet(decoder.get(), nullptr); // drain what the decoder holds
            } else {
                if (packet->stream_index == videoIndex)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
            receive();
        }
    }
};

VideoReader::VideoReader(const std::filesystem::path& file, std::stop_token stop)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.stop = std::move(stop);
    if (!s.packet || !s.decoded || !s.kept)
        throw ReadError();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw ReadError();
    raw->interrupt_callback = {&State::interrupt, &s};
    s.format = Ffmpeg::openInput(file, raw); // consumes `raw`, even on failure
    if (!s.format) {
        s.checkStop();
        throw ReadError();
    }
    raw = s.format.get();
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        s.checkStop();
        throw ReadError();
    }

    s.videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.videoIndex < 0 ||
        (raw->streams[s.videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        s.videoIndex = -1;
        return;
    }
    const AVStream* stream = raw->streams[s.videoIndex];
    if (const auto* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // The matrix turns counter-clockwise by this angle; pictures are shown turned clockwise.
        const double clockwise = -av_display_rotation_get(matrix);
        if (std::isfinite(clockwise))
            s.quarterTurns = ((static_cast<int>(std::lround(clockwise / 90)) % 4) + 4) % 4;
        s.mirror = static_cast<int64_t>(matrix[0]) * matrix[4] -
                       static_cast<int64_t>(matrix[1]) * matrix[3] <
                   0;
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return; // frames stay absent
    s.decoder.reset(avcodec_alloc_context3(codec));
    if (!s.decoder || avcodec_parameters_to_context(s.decoder.get(), stream->codecpar) < 0) {
        s.decoder.reset();
        return;
    }
    // Frames are pictures too: the same pixel limit, on the declared size and on every frame.
    if (stream->codecpar->width > 0 && stream->codecpar->height > 0 &&
        !ImageDecoder::admits(stream->codecpar->width, stream->codecpar->height)) {
        s.decoder.reset();
        return;
    }
    s.decoder->max_pixels = ImageDecoder::maxPixels;
    s.decoder->thread_count = decoderThreads;
    if (avcodec_open2(s.decoder.get(), codec, nullptr) < 0)
        s.decoder.reset();
}

VideoReader::~VideoReader() = default;

double VideoReader::duration() const {
    const AVFormatContext* format = m_state->format.get();
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return static_cast<double>(format->duration) / AV_TIME_BASE;
    if (const AVStream* video = m_state->video();
        video && video->duration != AV_NOPTS_VALUE && video->duration > 0)
        return static_cast<double>(video->duration) * av_q2d(video->time_base);
    return std::numeric_limits<double>::quiet_NaN();
}

std::optional<std::chrono::system_clock::time_point> VideoReader::creationDate() const {
    const AVDictionaryEntry* tag =
        av_dict_get(m_state->format->metadata, "creation_time", nullptr, 0);
    if (!tag)
        if (const AVStream* video = m_state->video())
            tag = av_dict_get(video->metadata, "creation_time", nullptr, 0);
    return tag && tag->value ? parseCreationTime(tag->value) : std::nullopt;
}

std::size_t VideoReader::audioTrackCount() const {
    std::size_t count = 0;
    for (unsigned i = 0; i < m_state->format->nb_streams; ++i)
        if (m_state->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++count;
    return count;
}

bool VideoReader::hasVideo() const {
    return m_state->videoIndex >= 0;
}

std::optional<RgbaImage> VideoReader::frame(double seconds, double tolerance, double maxSide) {
    State& s = *m_state;
    s.checkStop();
    if (!s.decoder || !std::isfinite(seconds) || !std::isfinite(tolerance))
        return std::nullopt;
    const AVStream* stream = s.video();
    const double start = stream->start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(stream->start_time) * av_q2d(stream->time_base)
                             : 0.0;
    // Stream times count from the stream's start time; asked times from the clip's start.
    const double target = start + std::max(seconds, 0.0);

    // Seek to the key frame before the target and decode forward. Some containers (MPEG-TS)
    // seek only roughly; when the first frame decoded already lies past the window, seek again
    // further back, and at last from the start.
    bool found = false;
    for (double margin : seekMargins) {
        const double from = std::max(target - margin, start);
        const bool fromStart = from <= start;
        s.seek(from);
        VideoFrames::Nearest nearest(target, tolerance);
        std::optional<double> first;
        s.decode(nearest, first);
        if (nearest.found()) {
            found = true;
            break;
        }
        // Started early enough (or from the start): there is no frame within the window.
        if (fromStart || !first || *first <= target - tolerance)
            break;
    }
    if (!found)
        return std::nullopt;

    const AVFrame* picture = s.kept.get();
    const double sampleAspect =
        picture->sample_aspect_ratio.num > 0 && picture->sample_aspect_ratio.den > 0
            ? av_q2d(picture->sample_aspect_ratio)
            : (stream->sample_aspect_ratio.num > 0 ? av_q2d(stream->sample_aspect_ratio) : 1.0);
    const auto size = VideoFrames::displaySize(picture->width, picture->height, sampleAspect,
                                               s.quarterTurns, maxSide);
    // Scale in the coded orientation, then turn.
    const bool swap = s.quarterTurns % 2 != 0;
    const int width = swap ? size.height : size.width;
    const int height = swap ? size.width : size.height;
    Ffmpeg::Scaler scaler(sws_getContext(
        picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width, height,
        AV_PIX_FMT_RGBA, SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    const int colorspace = picture->colorspace == AVCOL_SPC_UNSPECIFIED
                               ? (picture->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601)
                               : picture->colorspace;
    const int* coefficients = sws_getCoefficients(colorspace);
    const int fullRange = picture->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(scaler.get(), coefficients, fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    RgbaImage image(width, height);
    uint8_t* planes[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes,
                  strides) <= 0)
        return std::nullopt;
    av_frame_unref(s.kept.get());
    return VideoFrames::orient(image, s.quarterTurns, s.mirror);
}

} // namespace quorrel
