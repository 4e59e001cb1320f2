#include "analysis/VideoAnalyzer.h"

#include "analysis/ImageTools.h"
#include "platform/files/FileInfo.h"
#include "platform/media/VideoReader.h"

#include <algorithm>
#include <cmath>

namespace quorrel::VideoAnalyzer {
namespace {

class FileAsset final : public Asset {
public:
    FileAsset(const std::filesystem::path& file, std::stop_token stop)
        : m_reader(file, std::move(stop)) {}
    double duration() override { return m_reader.duration(); }
    std::optional<Date> creationDate() override { return m_reader.creationDate(); }
    std::size_t audioTrackCount() override { return m_reader.audioTrackCount(); }
    std::optional<RgbaImage> frame(double seconds, double tolerance, double maxSide) override {
        return m_reader.frame(seconds, tolerance, maxSide);
    }

private:
    VideoReader m_reader;
};

} // namespace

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
    for (double point : samplePoints) {
        const double at = finite ? point * duration : 0.0;
        try {
            if (auto frame = asset.frame(at, tolerance, frameMaxSide))
                facts.frames.push_back(std::move(*frame));
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // a frame that cannot be extracted is skipped
        }
    }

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
