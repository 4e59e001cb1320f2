#include "analysis/VideoVision.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quorrel;

namespace {

TextRecognizer::Line line(std::string text, double confidence, int width, int height) {
    TextRecognizer::Line out;
    out.text = std::move(text);
    out.confidence = confidence;
    out.width = width;
    out.height = height;
    return out;
}

FaceDetector::Face face(int left, int top, int width, int height, double confidence) {
    FaceDetector::Face out;
    out.left = left;
    out.top = top;
    out.width = width;
    out.height = height;
    out.confidence = confidence;
    return out;
}

} // namespace

TEST(VideoVisionText, KeepsConfidentLargestLines) {
    const std::vector<TextRecognizer::Line> lines = {
        line("small sure", 0.9, 100, 10), line("borderline", 0.4, 500, 50),
        line("large", 0.5, 400, 40), line("tied first", 0.8, 100, 10)};
    struct Case {
        int maxLines;
        std::string want;
    };
    for (const Case& c :
         {Case{0, ""}, Case{-1, ""}, Case{1, "large"}, Case{2, "large small sure"},
          Case{3, "large small sure tied first"}, Case{9, "large small sure tied first"}})
        EXPECT_EQ(VideoAnalyzer::detail::pickText(lines, 1920, 1080, c.maxLines), c.want)
            << c.maxLines;
    EXPECT_EQ(VideoAnalyzer::detail::pickText({}, 1920, 1080, 3), "");
}

TEST(VideoVisionText, ReadsRenderedText) {
    const RgbaImage image = fixtures::textImage("QUORREL SORTS FILES", 48);
    EXPECT_EQ(VideoAnalyzer::recognizeText(image, 2), "QUORREL SORTS FILES");
    EXPECT_EQ(VideoAnalyzer::recognizeText(image, 0), "");
    EXPECT_EQ(VideoAnalyzer::recognizeText(fixtures::solidImage(320, 200, 0xffffffff), 3), "");
    EXPECT_EQ(VideoAnalyzer::recognizeText(RgbaImage(), 3), "");
}

TEST(VideoVisionText, EachThreadHasItsOwnEngine) {
    const RgbaImage first = fixtures::textImage("MORNING LIGHT", 40);
    const RgbaImage second = fixtures::textImage("EVENING TRAIN", 40);
    std::string a, b;
    std::thread one([&] { a = VideoAnalyzer::recognizeText(first, 3); });
    std::thread two([&] { b = VideoAnalyzer::recognizeText(second, 3); });
    one.join();
    two.join();
    EXPECT_EQ(a, "MORNING LIGHT");
    EXPECT_EQ(b, "EVENING TRAIN");
}

TEST(VideoVisionFaces, ConfidenceThresholdAndNormalisedBoxes) {
    const std::vector<FaceDetector::Face> faces = {
        face(100, 50, 200, 300, 0.61), face(0, 0, 50, 50, 0.6), face(960, 540, 960, 540, 0.95)};
    const std::vector<NormalizedRect> boxes = VideoAnalyzer::detail::pickFaces(faces, 1920, 1080);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_DOUBLE_EQ(boxes[0].x, 100.0 / 1920);
    EXPECT_DOUBLE_EQ(boxes[0].y, 1.0 - 350.0 / 1080); // origin at the lower left
    EXPECT_DOUBLE_EQ(boxes[0].width, 200.0 / 1920);
    EXPECT_DOUBLE_EQ(boxes[0].height, 300.0 / 1080);
    EXPECT_DOUBLE_EQ(boxes[1].y, 0.0); // the bottom right quarter
    EXPECT_DOUBLE_EQ(boxes[1].area(), 0.25);
}

TEST(VideoVisionFaces, NeighbourCountsMapAroundTheThreshold) {
    EXPECT_EQ(FaceDetector::confidenceOf(0), 0.0);
    EXPECT_LT(FaceDetector::confidenceOf(4), 0.6);
    EXPECT_GT(FaceDetector::confidenceOf(5), 0.6);
    EXPECT_LT(FaceDetector::confidenceOf(1000), 1.0);
    for (int n = 1; n < 50; ++n)
        EXPECT_LT(FaceDetector::confidenceOf(n), FaceDetector::confidenceOf(n + 1));
}

TEST(VideoVisionFaces, NoFaceInAPlainPicture) {
    EXPECT_TRUE(VideoAnalyzer::detectFaces(fixtures::solidImage(1280, 720, 0x808080ff)).empty());
    EXPECT_TRUE(VideoAnalyzer::detectFaces(fixtures::textImage("NOT A FACE", 40)).empty());
    EXPECT_TRUE(VideoAnalyzer::detectFaces(RgbaImage()).empty());
}
