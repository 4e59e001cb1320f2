#pragma once

#include "platform/media/RgbaImage.h"

#include <string>
#include <vector>

namespace quorrel::TextRecognizer {

// One line of text that Tesseract found.
struct Line {
    std::string text;  // UTF-8, without the trailing line break
    double confidence; // 0..1: Tesseract's line confidence / 100
    // The line's box in pixels of the picture, origin top left.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Recognises the picture's text lines in Tesseract's reading order (Tesseract 5, LSTM engine,
// English, automatic page segmentation, dictionaries not loaded so words are not corrected).
// Engines are made once and lent out per call; a call that never returns keeps its own.
// OpenMP inside Tesseract is held to one thread: the first engine sets the process's OpenMP
// runtime to no active parallel levels, so every OpenMP team in the process has one thread. Empty
// when the engine cannot start (no "eng" data), the picture is empty, or recognition fails. Never
// throws.
std::vector<Line> recognizeLines(const RgbaImage& image);

} // namespace quorrel::TextRecognizer
