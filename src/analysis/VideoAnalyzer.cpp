#include "analysis/VideoAnalyzer.h"

#include "analysis/ImageTools.h"
#include "platform/files/FileInfo.h"

#include <algorithm>
#include <cmath>

namespace quorrel::VideoAnalyzer {

FileAsset::FileAsset(const std::filesystem::path& file, std::stop_token stop)
    : m_reader(file, std::move(stop)) {}

double FileAsset::duration() {
    return m_reader.duration();
}

std::optional<Date> FileAsset::creationDate() {
    return m_reader.creationDate();
}

std::size_t FileAsset::audioTrackCount() {
    return m_reader.audioTrackCount();
}

std::optional<RgbaImage> FileAsset::frame(double seconds, double tolerance, double maxSide) {
    return m_reader.frame(seconds, tolerance, maxSide);
}

std::vector<std::optional<RgbaImage>> FileAsset::frames(const std::vector<double>& seconds,
                                                        double tolerance, double maxSide) {
    try {
        return m_reader.frames(seconds, tolerance, maxSide);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::vector<std::optional<RgbaImage>>(seconds.size());
    }
}

std::vector<std::optional<RgbaImage>> Asset::frames(const std::vector<double>& seconds,
                                                    double tolerance, double maxSide) {
    std::vector<std::optional<RgbaImage>> out;
    out.reserve(seconds.size());
    for (double at : seconds) {
        try {
            out.push_back(frame(at, tolerance, maxSide));
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            out.emplace_back(); // a frame that cannot be extracted is skipped
        }
    }
    return out;
}

Vision builtInVision() {
    return {detectFaces, recognizeText};
}

VideoFacts analyze(const std::filesystem::path& file, double frameMaxSide, std::stop_token stop) {
    // A FIFO or device put in the file's place since the scan is never opened for decoding.
    const std::optional<RegularFile> regular = RegularFile::open(file);
    if (!regular)
        throw VideoReader::ReadError();
    FileAsset asset(file, std::move(stop));
    return analyze(asset, frameMaxSide, builtInVision());
}

VideoFacts analyze(Asset& asset, double frameMaxSide, const Vision& vision) {
    VideoFacts facts;
    const double duration = asset.duration();
    const bool finite = std::isfinite(duration);
    try {
        facts.creationDate = asset.creationDate();
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        facts.creationDate.reset();
    }
    facts.hasAudio = asset.audioTrackCount() != 0;

    const double tolerance = std::max(0.02 * (finite ? duration : 0.0), 0.5);
    std::vector<double> times;
    for (double point : samplePoints)
        times.push_back(finite ? point * duration : 0.0);
    for (auto& frame : asset.frames(times, tolerance, frameMaxSide))
        if (frame)
            facts.frames.push_back(std::move(*frame));

    for (const auto& frame : facts.frames) {
        const auto faces = vision.detectFaces(frame);
        if (!faces.empty())
            ++facts.framesWithFace;
        for (const auto& face : faces)
            facts.largestFace = std::max(facts.largestFace, face.area());
    }
    if (!facts.frames.empty())
        facts.screenText = vision.recognizeText(
            facts.frames[facts.frames.size() >= 2 ? facts.frames.size() / 2 : 0], screenTextLines);
    facts.triptych = ImageTools::triptych(facts.frames, triptychHeight);
    facts.duration = finite ? duration : 0.0;
    return facts;
}

} // namespace quorrel::VideoAnalyzer
