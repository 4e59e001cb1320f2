/*
 * Decodes the first audio stream of a file into one growing vector of mono samples. monoSamples
 * reads packets, feeds them to the decoder and drains its frames into a Mixer, which resamples
 * them and appends to that vector until the limit is reached. At the end the decoder is emptied
 * first and the resampler second, because the decoder's last frames still have to pass through the
 * resampler.
 */
#include "platform/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/media/FfmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace quorrel::AudioDecoder {

namespace {

// Converts decoded frames to mono floats, rebuilding itself when the stream's format changes.
class Mixer {
public:
    // `out` is held by reference and must outlive the Mixer; `limit` counts samples, including
    // those already in `out`.
    Mixer(int sampleRate, std::size_t limit, std::vector<float>& out)
        : m_rate(sampleRate), m_limit(limit), m_out(out) {}
    ~Mixer() { av_channel_layout_uninit(&m_layout); }

    bool full() const { return m_out.size() >= m_limit; }

    // False when the frame's format cannot be resampled.
    bool add(const AVFrame* frame) {
        // The first frame never matches, as no resampler exists yet, and flush then does nothing.
        // On a later format change, flush brings out the old resampler's tail before configure
        // discards it, which keeps the samples in order.
        if (!matches(frame)) {
            flush();
            if (!configure(frame))
                return false;
        }
        return convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    void flush() {
        // A null input makes swr_convert hand out the samples it has held back.
        if (m_swr)
            convert(nullptr, 0);
    }

private:
    bool matches(const AVFrame* frame) const {
        return m_swr && frame->format == m_format && frame->sample_rate == m_inRate &&
               av_channel_layout_compare(&frame->ch_layout, &m_layout) == 0;
    }

    bool configure(const AVFrame* frame) {
        // The old state goes first, so after a failure m_swr is null and matches cannot accept a
        // frame.
        m_swr.reset();
        av_channel_layout_uninit(&m_layout);
        const int channels = frame->ch_layout.nb_channels;
        if (channels < 1 || frame->sample_rate < 1)
            return false;
        // An unspecified layout carries only a channel count, so the resampler is built with the
        // default layout for it: two channels become stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&m_layout, channels);
        else if (av_channel_layout_copy(&m_layout, &frame->ch_layout) < 0)
            return false;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, m_rate, &m_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0)
            return false;
        // Owned from here on, so the failure return below frees it.
        Ffmpeg::Resampler owned(swr);
        // Mono is the plain mean of every input channel, whatever the layout.
        std::vector<double> matrix(static_cast<std::size_t>(channels), 1.0 / channels);
        // The matrix must be set before swr_init, which would otherwise build its own. Its single
        // row has one weight per input channel: with six channels, each counts 1/6.
        if (swr_set_matrix(swr, matrix.data(), channels) < 0 || swr_init(swr) < 0)
            return false;
        m_swr = std::move(owned);
        m_format = frame->format;
        m_inRate = frame->sample_rate;
        // The resampler checks each frame's layout against the copy; keep the frame's own.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            // matches compares the next frame with this copy too; with the default layout left in
            // place, each unspecified frame would look like a format change.
            av_channel_layout_uninit(&m_layout);
            av_channel_layout_copy(&m_layout, &frame->ch_layout);
        }
        return true;
    }

    bool convert(const uint8_t** input, int count) {
        // This is an upper bound that includes delayed samples. The vector grows by it and is then
        // cut to what was made: 1000 samples with room for 1100 and 1024 made end at 2024.
        const int room = swr_get_out_samples(m_swr.get(), count);
        if (room < 0)
            return false;
        if (room == 0)
            return true;
        const std::size_t start = m_out.size();
        m_out.resize(start + static_cast<std::size_t>(room));
        uint8_t* output[1] = {reinterpret_cast<uint8_t*>(m_out.data() + start)};
        const int made = swr_convert(m_swr.get(), output, room, input, count);
        // A negative result adds nothing, so the samples gathered before the error remain.
        m_out.resize(start + static_cast<std::size_t>(std::max(made, 0)));
        if (m_out.size() > m_limit)
            m_out.resize(m_limit);
        return made >= 0;
    }

    int m_rate;
    std::size_t m_limit;
    std::vector<float>& m_out;
    Ffmpeg::Resampler m_swr;
    AVChannelLayout m_layout{};
    int m_format = -1;
    int m_inRate = 0;
};

} // namespace

std::vector<float> monoSamples(const std::filesystem::path& file, double seconds, int sampleRate) {
    std::vector<float> samples;
    // Written as a negation so that NaN is refused as well.
    if (!(seconds > 0) || sampleRate < 1)
        return samples;

    const Ffmpeg::Input format = Ffmpeg::openInput(file);
    if (!format)
        throw ReadError();
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw ReadError();

    int streamIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex < 0)
        return samples;
    const AVStream* stream = format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return samples;
    Ffmpeg::Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        throw ReadError();
    // Decoding stays on the calling thread; the count has to be set before avcodec_open2.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        throw ReadError();

    // Whole samples within the time range; an infinite range is bounded only by the stream.
    const double wanted = seconds * sampleRate;
    // 2.5 seconds at 16000 Hz give 40000 samples. Infinite or huge products never reach llround,
    // whose result would not be defined for them; they get the largest size_t, which full does not
    // reach in practice.
    const std::size_t limit = std::isfinite(wanted) && wanted < 1e15
                                  ? static_cast<std::size_t>(std::llround(wanted))
                                  : static_cast<std::size_t>(-1);
    // At most ten minutes are reserved up front, so an unbounded request does not ask for
    // unbounded memory; longer audio grows the vector as usual.
    samples.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(sampleRate) * 600));

    Ffmpeg::Packet packet(av_packet_alloc());
    Ffmpeg::Frame frame(av_frame_alloc());
    if (!packet || !frame)
        throw ReadError();
    Mixer mixer(sampleRate, limit, samples);

    // Turns false when a frame cannot be mixed. Reading, draining and the final flush all stop
    // then, and the samples so far are returned.
    bool usable = true;
    auto drain = [&]() {
        while (usable && !mixer.full()) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got < 0)
                return; // EAGAIN: needs input; EOF or an error: done
            usable = mixer.add(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (usable && !mixer.full()) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0)
            break; // end of file, or a read that stops early
        if (packet->stream_index == streamIndex) {
            // A packet the decoder rejects is dropped; the frames around it still count.
            avcodec_send_packet(decoder.get(), packet.get());
            // Taking out the ready frames after each packet makes room in the decoder, which could
            // otherwise refuse the next packet.
            drain();
        }
        // av_read_frame fills the packet anew each time, so packets of other streams are released
        // here too.
        av_packet_unref(packet.get());
    }
    if (usable && !mixer.full()) {
        // A null packet marks the end of the stream, which lets the decoder give out the frames it
        // was still delaying.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    if (usable && !mixer.full())
        mixer.flush();
    return samples;
}

} // namespace quorrel::AudioDecoder
