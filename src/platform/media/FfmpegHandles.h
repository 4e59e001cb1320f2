#pragma once

// Owning handles for the FFmpeg objects our readers use, and the one way they open a file.
// FFmpeg's own log lines ("moov atom not found", ...) are switched off before the first open:
// the readers turn every failure into their own result or error, so the library's messages
// would only clutter the command line.

#include "platform/system/MemoryBudget.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quorrel::Ffmpeg {

struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using Format = std::unique_ptr<AVFormatContext, FormatClose>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

// Sends the library's warnings and errors to the library log instead of standard error, for the
// whole process; safe to call from any thread, any number of times.
void routeLog();

// A file opened for demuxing, and the share of the pictures' memory budget its index holds while
// it is open (none for a file whose demuxer builds no index on opening).
struct Input {
    Format format;
    std::optional<MemoryBudget::Share> index;

    explicit operator bool() const { return format != nullptr; }
    AVFormatContext* operator->() const { return format.get(); }
    AVFormatContext* get() const { return format.get(); }
};

// Opens a media file for demuxing; null when FFmpeg cannot open it, or when it is MP4/QuickTime
// whose sample tables describe more than IsoMedia::maxIndexEntries samples: the demuxer would
// index them all before answering. The index of an admitted MP4 is counted in the pictures'
// budget before the demuxer builds it. `context`, when given, is a context from
// avformat_alloc_context() prepared by the caller (an interrupt callback, say); it is consumed
// either way (avformat_open_input frees it on failure).
Input openInput(const std::filesystem::path& file, AVFormatContext* context = nullptr);

} // namespace quorrel::Ffmpeg
