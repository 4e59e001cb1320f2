#pragma once

#include "platform/media/RgbaImage.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/TextRecognizer.h"

#include <string>
#include <vector>

namespace quorrel {

// A box in normalised picture coordinates: each axis runs from 0 to 1 across the picture, origin
// at the lower left. Its area is the share of the picture it covers.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double area() const { return width * height; }
    bool operator==(const NormalizedRect&) const = default;
};

namespace VideoAnalyzer {

// On-screen text and faces of one picture (a video frame or a photo). Stateless: callable from
// any thread, concurrently (each thread keeps its own recognition engine and face classifier).
// Failures inside the recognisers are swallowed and give no text or no faces.

// The text of the `maxLines` largest recognised lines (by box area, ties in reading order) whose
// confidence is above 0.4, joined with single blanks; the empty text when there is none or
// `maxLines` is 0 or less. Photos ask for 2 lines, video frames for 3.
std::string recognizeText(const RgbaImage& image, int maxLines);

// The boxes of the faces whose confidence is above 0.6, in the detector's order.
std::vector<NormalizedRect> detectFaces(const RgbaImage& image);

namespace detail {
// The selection rules above, applied to recogniser output for a picture of the given size.
std::string pickText(const std::vector<TextRecognizer::Line>& lines, int width, int height,
                     int maxLines);
std::vector<NormalizedRect> pickFaces(const std::vector<FaceDetector::Face>& faces, int width,
                                      int height);
} // namespace detail

} // namespace VideoAnalyzer
} // namespace quorrel
