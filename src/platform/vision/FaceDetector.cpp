#include "platform/vision/FaceDetector.h"

#include "platform/system/MemoryBudget.h"
#include "platform/system/Processors.h"
#include "platform/vision/EnginePool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace quorrel::FaceDetector {

namespace {

constexpr const char* cascadePath =
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
constexpr int searchSide = 800;

struct Classifier {
    cv::CascadeClassifier cascade;
    bool ready = false;
    Classifier() {
        static std::once_flag once;
        try {
            // OpenCV's own thread pool stays unused: analysis runs files in parallel already.
            std::call_once(once, [] { cv::setNumThreads(1); });
            ready = cascade.load(cascadePath);
        } catch (const cv::Exception&) {
            ready = false;
        }
    }
};

// Parsing the cascade costs more than a search: classifiers are made once and lent out per call.
// A classifier keeps the integral images of its largest search (about 30 MB for 800 × 600), so
// only a few idle ones are kept; the searches at once are bounded by the pictures' budget.
// Never destroyed: calls given up by the watchdog may still hold one.
constexpr std::size_t idleClassifiers = 4;

EnginePool<Classifier>& classifiers() {
    static auto* pool = new EnginePool<Classifier>(
        [] { return std::make_unique<Classifier>(); },
        std::min(idleClassifiers, static_cast<std::size_t>(Processors::current().usable())));
    return *pool;
}

} // namespace

double confidenceOf(int neighbours) {
    if (neighbours <= 0)
        return 0;
    return static_cast<double>(neighbours) / (neighbours + 3);
}

std::vector<Face> detect(const RgbaImage& image) {
    std::vector<Face> faces;
    if (image.empty() ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return faces;
    const auto loan = classifiers().borrow();
    Classifier& haar = *loan;
    if (!haar.ready)
        return faces;
    try {
        const cv::Mat rgba(image.height, image.width, CV_8UC4,
                           const_cast<std::uint8_t*>(image.pixels.data()));
        cv::Mat grey;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        const double scale =
            std::min(1.0, static_cast<double>(searchSide) / std::max(image.width, image.height));
        if (scale < 1.0)
            cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_AREA);
        cv::equalizeHist(grey, grey);
        std::vector<cv::Rect> boxes;
        std::vector<int> counts;
        // The cascade's integral images of every scale: about 64 bytes a searched pixel.
        const MemoryBudget::Share working =
            MemoryBudget::pictures().take(std::int64_t{grey.cols} * grey.rows * 64);
        // minNeighbors 1 keeps weak groups so that `confidence` can rank them.
        haar.cascade.detectMultiScale(grey, boxes, counts, 1.1, 1, 0, cv::Size(24, 24));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const cv::Rect& box = boxes[i];
            Face face;
            face.left = static_cast<int>(std::lround(box.x / scale));
            face.top = static_cast<int>(std::lround(box.y / scale));
            face.width =
                std::min(image.width - face.left, static_cast<int>(std::lround(box.width / scale)));
            face.height = std::min(image.height - face.top,
                                   static_cast<int>(std::lround(box.height / scale)));
            face.neighbours = i < counts.size() ? counts[i] : 1;
            face.confidence = confidenceOf(face.neighbours);
            faces.push_back(face);
        }
    } catch (const cv::Exception&) {
        faces.clear();
    }
    return faces;
}

} // namespace quorrel::FaceDetector
