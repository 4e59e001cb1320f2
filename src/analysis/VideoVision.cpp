#include "analysis/VideoVision.h"

#include <algorithm>

namespace quorrel::VideoAnalyzer {

namespace {
constexpr double minTextConfidence = 0.4;
constexpr double minFaceConfidence = 0.6;
} // namespace

std::string detail::pickText(const std::vector<TextRecognizer::Line>& lines, int width, int height,
                             int maxLines) {
    if (maxLines <= 0 || width <= 0 || height <= 0)
        return {};
    std::vector<const TextRecognizer::Line*> kept;
    for (const TextRecognizer::Line& line : lines)
        if (line.confidence > minTextConfidence)
            kept.push_back(&line);
    // Pixel area over the picture's area is the normalised area; the common factor is dropped.
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        return static_cast<long long>(a->width) * a->height >
               static_cast<long long>(b->width) * b->height;
    });
    std::string text;
    const std::size_t count = std::min(kept.size(), static_cast<std::size_t>(maxLines));
    for (std::size_t i = 0; i < count; ++i) {
        if (kept[i]->text.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += kept[i]->text;
    }
    return text;
}

std::vector<NormalizedRect> detail::pickFaces(const std::vector<FaceDetector::Face>& faces,
                                              int width, int height) {
    std::vector<NormalizedRect> boxes;
    if (width <= 0 || height <= 0)
        return boxes;
    for (const FaceDetector::Face& face : faces) {
        if (!(face.confidence > minFaceConfidence))
            continue;
        NormalizedRect box;
        box.x = static_cast<double>(face.left) / width;
        box.width = static_cast<double>(face.width) / width;
        box.height = static_cast<double>(face.height) / height;
        box.y = 1.0 - static_cast<double>(face.top + face.height) / height; // origin lower left
        boxes.push_back(box);
    }
    return boxes;
}

std::string recognizeText(const RgbaImage& image, int maxLines) {
    if (maxLines <= 0 || image.empty())
        return {};
    return detail::pickText(TextRecognizer::recognizeLines(image), image.width, image.height,
                            maxLines);
}

std::vector<NormalizedRect> detectFaces(const RgbaImage& image) {
    if (image.empty())
        return {};
    return detail::pickFaces(FaceDetector::detect(image), image.width, image.height);
}

} // namespace quorrel::VideoAnalyzer
