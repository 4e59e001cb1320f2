#include "platform/media/VideoReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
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

// Decoded frames a decoder holds at once, at most, as counted in the pictures' budget: the
// references it keeps, the frames in flight and the one kept for a sample.
constexpr std::int64_t framesHeld = 8;

// Packets read after a seek, at most, to learn where it lands.
constexpr int landingPacketLimit = 256;

// One asked time on its way to a frame: its search, the attempts made so far, a reference to the
// best decoded frame while the search goes on and the picture once it is over.
struct Sample {
    std::size_t asked = 0; // position in the caller's list
    double target = 0;     // stream time
    double tolerance = 0;
    VideoFrames::Nearest nearest{0, 0};
    std::optional<double> first; // time of the first frame the current attempt decoded
    Ffmpeg::Frame best{av_frame_alloc()};
    std::size_t attempts = 0;
    bool settled = false;
    std::optional<RgbaImage> image;
    // File position of the first video packet read after seeking to `target`: where the first
    // attempt starts decoding. -1 when not known.
    int64_t landing = -1;

    void restart() {
        nearest = VideoFrames::Nearest(target, tolerance);
        first.reset();
        av_frame_unref(best.get());
    }
};

} // namespace

struct VideoReader::State {
    std::stop_token stop;
    Ffmpeg::Format format;
    std::optional<MemoryBudget::Share> index; // the demuxer's index in the pictures' budget
    Ffmpeg::Codec decoder;
    Ffmpeg::Packet packet{av_packet_alloc()};
    Ffmpeg::Frame decoded{av_frame_alloc()};
    int videoIndex = -1;
    int quarterTurns = 0;
    bool mirror = false;
    Statistics statistics;

    static int interrupt(void* opaque) {
        return static_cast<const State*>(opaque)->stop.stop_requested() ? 1 : 0;
    }
    void checkStop() const {
        if (stop.stop_requested())
            throw Cancelled();
    }
    // The decoder's working memory while it decodes: its frames at the declared size and format.
    std::int64_t decodeBytes() const {
        const AVCodecParameters* parameters = video()->codecpar;
        if (parameters->width <= 0 || parameters->height <= 0)
            return 0;
        int frame = av_image_get_buffer_size(static_cast<AVPixelFormat>(parameters->format),
                                             parameters->width, parameters->height, 1);
        if (frame <= 0) // a format not known yet: as many bytes as 8-bit RGB
            frame = parameters->width * parameters->height * 3;
        return std::int64_t{frame} * framesHeld;
    }
    const AVStream* video() const {
        return videoIndex >= 0 ? format->streams[videoIndex] : nullptr;
    }
    // Seconds at which the video stream's times begin.
    double startTime() const {
        const AVStream* stream = video();
        return stream->start_time != AV_NOPTS_VALUE
                   ? static_cast<double>(stream->start_time) * av_q2d(stream->time_base)
                   : 0.0;
    }
    // The MP4/QuickTime demuxer seeks through the sample table: a time always lands on the same
    // key frame, whatever was read before, so where a seek lands can be learnt in advance.
    bool seeksBySampleTable() const {
        return std::strcmp(format->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
    }

    // Positions the demuxer at the key frame at or before a stream time (seconds); a file that
    // cannot seek is read from where it is (false).
    bool seek(double streamTime) {
        const AVStream* stream = video();
        avcodec_flush_buffers(decoder.get());
        ++statistics.seeks;
        const auto ts = static_cast<int64_t>(std::llround(streamTime / av_q2d(stream->time_base)));
        if (av_seek_frame(format.get(), videoIndex, ts, AVSEEK_FLAG_BACKWARD) < 0) {
            checkStop();
            return false;
        }
        return true;
    }

    // Reads the next video packet into `packet`; false at the end of the stream or a read error.
    bool readVideoPacket(int limit) {
        for (int i = 0; i < limit; ++i) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                checkStop();
                return false;
            }
            if (packet->stream_index == videoIndex)
                return true;
            av_packet_unref(packet.get());
        }
        return false;
    }

    // Where a seek to a stream time lands: the file position of the first video packet read
    // after it; -1 when the seek fails or no video packet follows.
    int64_t landing(double streamTime) {
        if (!seek(streamTime) || !readVideoPacket(landingPacketLimit))
            return -1;
        const int64_t position = packet->pos;
        av_packet_unref(packet.get());
        return position;
    }

    // Ends a search that found a frame: its picture is made at once, so that no decoded frame is
    // held longer than needed.
    void take(Sample& sample, double maxSide) const {
        if (sample.settled)
            return;
        sample.settled = true;
        try {
            sample.image = picture(sample.best.get(), maxSide);
        } catch (const std::exception&) {
            // a frame that cannot be converted stays absent
        }
        av_frame_unref(sample.best.get());
    }

    // One attempt after a seek: decodes forward, offering every frame's time to the searches of
    // `run`, until none can find a nearer frame or the stream ends; a search that is over with a
    // frame takes its picture. Each of `waiting` whose own first seek lands on the packet this
    // one starts from joins the run there: the decoder then gives it exactly the frames its own
    // seek would have.
    void decode(std::vector<Sample*>& run, const std::vector<Sample*>& waiting, double maxSide) {
        const double timeBase = av_q2d(video()->time_base);
        const auto searching = [&]() {
            return std::any_of(run.begin(), run.end(),
                               [](const Sample* sample) { return !sample->nearest.done(); });
        };
        auto receive = [&]() {
            while (searching()) {
                if (avcodec_receive_frame(decoder.get(), decoded.get()) < 0)
                    return;
                ++statistics.framesDecoded;
                const int64_t ts = decoded->best_effort_timestamp;
                if (ts != AV_NOPTS_VALUE) {
                    const double time = static_cast<double>(ts) * timeBase;
                    for (Sample* sample : run) {
                        if (sample->nearest.done())
                            continue;
                        if (!sample->first)
                            sample->first = time;
                        if (sample->nearest.offer(time)) {
                            av_frame_unref(sample->best.get());
                            av_frame_ref(sample->best.get(), decoded.get());
                        }
                        if (sample->nearest.done() && sample->nearest.found())
                            take(*sample, maxSide);
                    }
                }
                av_frame_unref(decoded.get());
            }
        };
        bool ended = false;
        bool started = false;
        while (searching() && !ended) {
            checkStop();
            if (av_read_frame(format.get(), packet.get()) < 0) {
                checkStop();
                ended = true;
                avcodec_send_packet(decoder.get(), nullptr); // drain what the decoder holds
            } else {
                if (packet->stream_index == videoIndex) {
                    if (!started && packet->pos >= 0)
                        for (Sample* sample : waiting)
                            if (sample->landing == packet->pos) {
                                sample->restart();
                                run.push_back(sample);
                            }
                    started = true;
                    avcodec_send_packet(decoder.get(), packet.get());
                }
                av_packet_unref(packet.get());
            }
            receive();
        }
    }

    // The kept frame upright, in display proportions, fitted into maxSide × maxSide.
    std::optional<RgbaImage> picture(const AVFrame* picture, double maxSide) const {
        const AVStream* stream = video();
        const double sampleAspect =
            picture->sample_aspect_ratio.num > 0 && picture->sample_aspect_ratio.den > 0
                ? av_q2d(picture->sample_aspect_ratio)
                : (stream->sample_aspect_ratio.num > 0 ? av_q2d(stream->sample_aspect_ratio) : 1.0);
        const auto size = VideoFrames::displaySize(picture->width, picture->height, sampleAspect,
                                                   quarterTurns, maxSide);
        // Scale in the coded orientation, then turn.
        const bool swap = quarterTurns % 2 != 0;
        const int width = swap ? size.height : size.width;
        const int height = swap ? size.width : size.height;
        Ffmpeg::Scaler scaler(sws_getContext(
            picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width,
            height, AV_PIX_FMT_RGBA, SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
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
        return VideoFrames::orient(image, quarterTurns, mirror);
    }
};

VideoReader::VideoReader(const std::filesystem::path& file, std::stop_token stop)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.stop = std::move(stop);
    if (!s.packet || !s.decoded)
        throw ReadError();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw ReadError();
    raw->interrupt_callback = {&State::interrupt, &s};
    Ffmpeg::Input input = Ffmpeg::openInput(file, raw); // consumes `raw`, even on failure
    s.format = std::move(input.format);
    if (input.index)
        s.index.emplace(std::move(*input.index));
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
    return std::move(frames(std::span(&seconds, 1), tolerance, maxSide).front());
}

std::vector<std::optional<RgbaImage>> VideoReader::frames(std::span<const double> seconds,
                                                          double tolerance, double maxSide) {
    State& s = *m_state;
    s.checkStop();
    std::vector<std::optional<RgbaImage>> out(seconds.size());
    if (!s.decoder || !std::isfinite(tolerance))
        return out;
    // Decoded frames are pictures too: they wait for room in the pictures' budget.
    const MemoryBudget::Share working = MemoryBudget::pictures().take(s.decodeBytes());
    // Stream times count from the stream's start time; asked times from the clip's start.
    const double start = s.startTime();
    std::vector<Sample> samples;
    samples.reserve(seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        if (!std::isfinite(seconds[i]))
            continue;
        Sample& sample = samples.emplace_back();
        if (!sample.best)
            throw std::bad_alloc();
        sample.asked = i;
        sample.target = start + std::max(seconds[i], 0.0);
        sample.tolerance = tolerance;
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.target < b.target; });
    // Learn where each time's seek lands, so that times sharing a key frame share its decoding.
    if (samples.size() > 1 && s.seeksBySampleTable())
        for (Sample& sample : samples)
            sample.landing = s.landing(sample.target);

    // Each time in turn: seek to the key frame before it and decode forward. Some containers
    // (MPEG-TS) seek only roughly; when the first frame decoded already lies past the window,
    // seek again further back, and at last from the start.
    for (Sample& sample : samples) {
        while (!sample.settled) {
            const double from = std::max(sample.target - seekMargins[sample.attempts], start);
            s.seek(from);
            sample.restart();
            std::vector<Sample*> run{&sample};
            std::vector<Sample*> waiting;
            for (Sample& other : samples)
                if (&other != &sample && !other.settled && other.attempts == 0)
                    waiting.push_back(&other);
            s.decode(run, waiting, maxSide);
            for (Sample* done : run) {
                const double began = std::max(done->target - seekMargins[done->attempts], start);
                ++done->attempts;
                if (done->nearest.found())
                    s.take(*done, maxSide); // at the end of the stream
                else if (began <= start || !done->first ||
                         *done->first <= done->target - done->tolerance)
                    done->settled = true; // started early enough: no frame within the window
            }
        }
    }
    for (Sample& sample : samples)
        out[sample.asked] = std::move(sample.image);
    return out;
}

const VideoReader::Statistics& VideoReader::statistics() const {
    return m_state->statistics;
}

} // namespace quorrel
