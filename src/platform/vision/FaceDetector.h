#pragma once

#include "platform/media/RgbaImage.h"

#include <vector>

namespace quorrel::FaceDetector {

// One frontal face found by OpenCV's Haar cascade.
struct Face {
    // The face's box in pixels of the picture, origin top left.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // How many overlapping cascade hits were merged into this box (at least 1): the cascade's own
    // measure of how sure it is.
    int neighbours = 0;
    // 0..1, rising with `neighbours`: n / (n + 3). Four neighbours give 0.57, five give 0.63, so
    // a threshold of 0.6 keeps faces with five or more, the usual operating point of this cascade.
    double confidence = 0;
};

// Maps a neighbour count to `Face::confidence`.
double confidenceOf(int neighbours);

// Finds frontal faces ("haarcascade_frontalface_default.xml" from opencv-data). Pictures larger
// than 800 pixels on their longer side are searched at that size (faces below about 3% of the
// frame width are not found); boxes are returned in the original picture's pixels. Classifiers
// are made once and lent out per call. Empty when the cascade file is missing, the picture is
// empty, or OpenCV fails. Never throws.
std::vector<Face> detect(const RgbaImage& image);

} // namespace quorrel::FaceDetector
