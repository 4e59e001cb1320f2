#pragma once

#include "platform/Error.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/RgbaImage.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace quorrel {

// One opened video file (FFmpeg): its length, creation date, sound tracks and still frames.
// Frames come out upright (the display matrix is applied), in display proportions (the sample
// aspect ratio is applied), scaled down to fit a box and never enlarged.
//
// Owns its demuxer and decoder; one object serves one thread at a time. A stop request on the
// token given at opening aborts blocking reads (FFmpeg's interrupt callback) and makes the
// current call throw Cancelled.
class VideoReader {
public:
    // The file is not media FFmpeg can read (the same error as the sound reader's).
    using ReadError = AudioDecoder::ReadError;

    // Throws ReadError when the file cannot be opened or its streams cannot be read.
    explicit VideoReader(const std::filesystem::path& file, std::stop_token stop = {});
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Seconds; not finite when the file does not say.
    double duration() const;
    // The container's (else the video stream's) creation_time tag.
    std::optional<std::chrono::system_clock::time_point> creationDate() const;
    std::size_t audioTrackCount() const;
    bool hasVideo() const;

    // The decoded frame whose time is nearest `seconds` (from the start of the clip) and no
    // more than `tolerance` away, fitted into maxSide × maxSide pixels; absent when the file has
    // no video or no frame lies within the tolerance. Throws Cancelled after a stop request.
    std::optional<RgbaImage> frame(double seconds, double tolerance, double maxSide);

    // The frames frame() gives for each of `seconds`, in the order asked, decoded with fewer
    // frames: the times are taken in ascending order, and times whose seek would land on the same
    // key frame share one forward pass from it instead of decoding it again for each. A frame
    // that cannot be extracted or converted is absent. Throws Cancelled after a stop request.
    std::vector<std::optional<RgbaImage>> frames(std::span<const double> seconds, double tolerance,
                                                 double maxSide);

    // What the reader has done since it was opened.
    struct Statistics {
        std::size_t framesDecoded = 0;
        std::size_t seeks = 0;
    };
    const Statistics& statistics() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

namespace VideoFrames {

// Picks the frame nearest a target time from frames decoded in time order after a seek.
class Nearest {
public:
    Nearest(double target, double tolerance) : m_target(target), m_tolerance(tolerance) {}
    // Offers the next decoded frame's time; true when it is the best so far (keep its picture).
    bool offer(double time);
    // No later frame can be nearer.
    bool done() const { return m_done; }
    bool found() const { return m_best.has_value(); }
    std::optional<double> best() const { return m_best; }

private:
    double m_target;
    double m_tolerance;
    std::optional<double> m_best;
    bool m_done = false;
};

// Width and height that show a coded picture upright in display proportions: the sample aspect
// ratio widens (or narrows) it, a quarter turn swaps the sides, and the result is fitted into
// maxSide × maxSide (never enlarged, each side at least 1).
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
Size displaySize(int codedWidth, int codedHeight, double sampleAspect, int quarterTurns,
                 double maxSide);

// Turns a picture clockwise by `quarterTurns` × 90° and then mirrors it left to right when asked.
RgbaImage orient(const RgbaImage& image, int quarterTurns, bool mirror);

} // namespace VideoFrames
} // namespace quorrel
