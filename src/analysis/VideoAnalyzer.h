#pragma once

#include "analysis/VideoVision.h"
#include "catalogue/Date.h"
#include "platform/media/RgbaImage.h"
#include "platform/media/VideoReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quorrel {

// The facts about one video that the video analysis step decides with.
struct VideoFacts {
    double duration = 0; // seconds; 0 when the file reports a length that is not finite
    std::optional<Date> creationDate;
    bool hasAudio = false;
    std::vector<RgbaImage> frames;     // the frames that could be extracted, in time order
    std::optional<RgbaImage> triptych; // the frames side by side at 448 pixels high
    std::int64_t framesWithFace = 0;
    double largestFace = 0; // largest face box area over all frames (share of the frame)
    std::string screenText; // up to three lines of on-screen text from the middle frame
};

namespace VideoAnalyzer {

// Positions of the sampled frames as fractions of the duration.
inline constexpr std::array<double, 3> samplePoints{0.2, 0.5, 0.8};
inline constexpr int triptychHeight = 448;
inline constexpr int screenTextLines = 3;

// What the analyser needs of an opened clip. The file's own comes from FFmpeg; tests script one.
class Asset {
public:
    virtual ~Asset() = default;
    virtual double duration() = 0;                  // seconds, may be not finite; may throw
    virtual std::optional<Date> creationDate() = 0; // may throw (the date is then absent)
    virtual std::size_t audioTrackCount() = 0;      // may throw
    // The upright frame within `tolerance` seconds of `seconds`, fitted into maxSide × maxSide;
    // absent or a throw when it cannot be extracted.
    virtual std::optional<RgbaImage> frame(double seconds, double tolerance, double maxSide) = 0;
    // The same for each of `seconds`, in the order asked: a frame that cannot be extracted is
    // absent. Throws only Cancelled. By default frame() for each time in turn.
    virtual std::vector<std::optional<RgbaImage>> frames(const std::vector<double>& seconds,
                                                         double tolerance, double maxSide);
};

// A video file read with FFmpeg. Throws the reader's error when the file cannot be opened.
class FileAsset : public Asset {
public:
    FileAsset(const std::filesystem::path& file, std::stop_token stop = {});
    double duration() override;
    std::optional<Date> creationDate() override;
    std::size_t audioTrackCount() override;
    std::optional<RgbaImage> frame(double seconds, double tolerance, double maxSide) override;
    // Times that share a key frame are decoded in one pass.
    std::vector<std::optional<RgbaImage>> frames(const std::vector<double>& seconds,
                                                 double tolerance, double maxSide) override;
    const VideoReader& reader() const { return m_reader; }

private:
    VideoReader m_reader;
};

// The vision requests run on each frame.
struct Vision {
    std::function<std::vector<NormalizedRect>(const RgbaImage&)> detectFaces;
    std::function<std::string(const RgbaImage&, int maxLines)> recognizeText;
};
// detectFaces and recognizeText of this namespace.
Vision builtInVision();

// Duration, creation date, sound, three frames at 20, 50 and 80 % of the clip (each within the
// larger of 0.5 s and 2 % of the duration), faces, on-screen text of the middle frame and the
// strip of frames. Throws the reader's error when the file cannot be opened or its duration or
// tracks cannot be read, or is no longer a regular file; a missing date, frame, face or text only
// weakens the facts. A stop request aborts the file's reads and throws Cancelled. Callable from any
// thread, concurrently.
VideoFacts analyze(const std::filesystem::path& file, double frameMaxSide,
                   std::stop_token stop = {});

// The same over any asset and vision requests.
VideoFacts analyze(Asset& asset, double frameMaxSide, const Vision& vision);

} // namespace VideoAnalyzer
} // namespace quorrel
