/*
 * Turns a picture into ranked (identifier, confidence) pairs by one of two routes, chosen per call
 * in `classify`. The zero-shot route needs a CLIP vector for the picture and the label vectors
 * that `prepare` stored earlier; `zeroShot` turns their cosines into shares and adds these up
 * through the label hierarchy. The other route measures faces and text in `look` and maps the
 * measures to fixed confidences in `fromSight`. Both end in `ranked`. The label table is checked
 * when read and again on construction, and the stored vectors run parallel to it by index.
 */
#include "analysis/ImageClassifier.h"

#include "analysis/VideoVision.h"
#include "catalogue/Diag.h"
#include "catalogue/Json.h"
#include "catalogue/LogFormat.h"
#include "platform/CorruptFileError.h"
#include "platform/files/Resources.h"
#include "platform/vision/TextRecognizer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unordered_map>

namespace quorrel {

namespace {

constexpr std::string_view labelFile = "vision-labels.json";

// The heuristic's operating points. A face box of 5 % of the picture or more is a close face.
constexpr float peopleConfidence = 0.85f;
// Each heuristic confidence lies above `minConfidence` (0.05). One lowered to 0.05 or less would
// be dropped by `ranked`, and its identifier would no longer come out.
constexpr float portraitConfidence = 0.7f;
constexpr float faceConfidence = 0.6f;
constexpr float crowdConfidence = 0.6f;
constexpr double closeFaceShare = 0.05;
constexpr std::size_t crowdFaces = 3;
// Text lines count when the recogniser is at least this sure of them; text covering 5 % of the
// picture is text, three lines covering 15 % are a document.
constexpr double textLineConfidence = 0.5;
constexpr float textConfidence = 0.6f;
constexpr float denseTextConfidence = 0.9f;
constexpr float documentConfidence = 0.7f;
constexpr double textShare = 0.05;
constexpr double documentShare = 0.15;
constexpr std::size_t documentLines = 3;

using Observation = ImageClassifier::Observation;
using Entry = ImageClassifier::Entry;

// For every entry, the indices of itself and all entries above it, each once. Throws
// CorruptFileError for an unknown parent or a cycle.
std::vector<std::vector<std::size_t>> selfAndAncestors(const std::vector<Entry>& labels) {
    // Built in full before the walk, so an entry may name a parent that stands later in the table.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!index.emplace(labels[i].identifier, i).second)
            throw CorruptFileError("The label “" + labels[i].identifier +
                                   "” is listed twice in the label table.");
    std::vector<std::vector<std::size_t>> result(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // A fresh set for each start, as two entries may share ancestors. Within one walk it keeps
        // a shared ancestor from being listed twice: with dog under canine and pet, both under
        // animal, animal is pushed twice but recorded once, so `zeroShot` adds dog's share to it
        // once.
        std::vector<bool> seen(labels.size(), false);
        std::vector<std::size_t> stack{i};
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            if (seen[at])
                continue;
            seen[at] = true;
            result[i].push_back(at);
            for (const std::string& parent : labels[at].parents) {
                const auto found = index.find(parent);
                if (found == index.end())
                    throw CorruptFileError("The label “" + labels[at].identifier +
                                           "” names an unknown parent “" + parent + "”.");
                // Catches cycles that lead back to the start. A cycle higher up that misses entry
                // i merely ends through `seen` here, and is reported when the outer loop starts
                // from one of its members.
                if (found->second == i)
                    throw CorruptFileError("The label “" + labels[i].identifier +
                                           "” is its own ancestor.");
                stack.push_back(found->second);
            }
        }
    }
    return result;
}

// Highest first, ties in the order given; only those above the cut.
std::vector<Observation> ranked(std::vector<Observation> observations) {
    // Stability matters: equal confidences keep table order or the order in which `fromSight`
    // pushed them.
    std::stable_sort(
        observations.begin(), observations.end(),
        [](const Observation& a, const Observation& b) { return a.confidence > b.confidence; });
    std::erase_if(observations, [](const Observation& observation) {
        return !(observation.confidence > ImageClassifier::minConfidence);
    });
    return observations;
}

} // namespace

ImageClassifier::ImageClassifier() = default;

ImageClassifier::ImageClassifier(std::shared_ptr<const ClipMatcher> clip, std::vector<Entry> labels)
    : m_clip(std::move(clip)), m_labels(std::move(labels)) {
    selfAndAncestors(m_labels); // the table is checked once, here
}

std::vector<ImageClassifier::Entry> ImageClassifier::readLabels(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CorruptFileError();
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Entry> labels;
    try {
        const Json::Value json = Json::parse(text.str());
        for (const Json::Value& item :
             Json::array(Json::require(Json::object(json, "label table"), "labels"), "labels")) {
            Entry entry;
            entry.identifier = Json::string(Json::require(item, "identifier"), "identifier");
            entry.prompt = Json::string(Json::require(item, "prompt"), "prompt");
            entry.parents = Json::strings(Json::require(item, "parents"), "parents");
            // One empty identifier or prompt rejects the whole table, not just that entry.
            if (entry.identifier.empty() || entry.prompt.empty())
                throw CorruptFileError();
            labels.push_back(std::move(entry));
        }
    } catch (const DecodingError&) {
        // A table that does not parse and one with a missing or mistyped key thus reach the caller
        // as the same error type.
        throw CorruptFileError();
    }
    // Run for its exceptions; the result is dropped.
    selfAndAncestors(labels);
    return labels;
}

std::vector<ImageClassifier::Entry> ImageClassifier::shippedLabels() {
    return readLabels(Resources::file(labelFile));
}

std::vector<Observation>
ImageClassifier::zeroShot(const std::vector<Entry>& labels,
                          const std::vector<ClipMatcher::Vector>& labelVectors,
                          const ClipMatcher::Vector& embedding) {
    // Worked out anew on every call, with `lineage[i]` belonging to `labels[i]`. It throws for a
    // broken table, which `classify` cannot pass because the constructor has checked `m_labels`.
    const auto lineage = selfAndAncestors(labels);
    // Softmax over the usable entries' scaled cosines, in double, with the largest logit taken
    // out so that no term overflows.
    std::vector<double> logits(labels.size(), 0.0);
    std::vector<bool> usable(labels.size(), false);
    double largest = -INFINITY;
    // Stops at the shorter list, so entries without a vector stay unusable instead of being read
    // out of range.
    for (std::size_t i = 0; i < labels.size() && i < labelVectors.size(); ++i) {
        // An empty vector marks a prompt that could not be embedded, and one of another length
        // cannot be compared with the picture's.
        if (labelVectors[i].empty() || labelVectors[i].size() != embedding.size())
            continue;
        const double logit = static_cast<double>(logitScale) *
                             static_cast<double>(ClipMatcher::cosine(labelVectors[i], embedding));
        if (!std::isfinite(logit))
            continue;
        usable[i] = true;
        logits[i] = logit;
        largest = std::max(largest, logit);
    }
    std::vector<double> shares(labels.size(), 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (usable[i]) {
            // Cosines of 0.30 and 0.28 give logits 30 and 28, hence terms exp(0) = 1 and exp(-2) =
            // 0.135, and after division by their sum shares of about 0.88 and 0.12.
            shares[i] = std::exp(logits[i] - largest);
            sum += shares[i];
        }
    // With a usable entry the largest term is exp(0) = 1, so the sum is at least 1; it is zero
    // when no entry was usable, and the division below must not be reached then.
    if (!(sum > 0.0))
        return {};
    // Each identifier holds its own share plus the shares of everything below it.
    std::vector<double> totals(labels.size(), 0.0);
    // Usable entries give their share, while any ancestor may receive one. If the 0.88 and 0.12
    // above belong to dog and cat, both under animal, animal gains 1.0 from them. Totals across
    // identifiers therefore add up to more than 1.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (usable[i])
            for (const std::size_t at : lineage[i])
                totals[at] += shares[i] / sum;
    std::vector<Observation> observations;
    // Rounding in the additions can carry a total just past 1, hence the cap.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (totals[i] > 0.0)
            observations.push_back(
                {labels[i].identifier, static_cast<float>(std::min(totals[i], 1.0))});
    return ranked(std::move(observations));
}

// Face shares of 0.08, 0.01 and 0.01 give people 0.85, portrait 0.7, face 0.6 and crowd 0.6; face
// precedes crowd because it is pushed first.
std::vector<Observation> ImageClassifier::fromSight(const Sight& sight) {
    std::vector<Observation> observations;
    const double closest = sight.faceShares.empty() ? 0.0
                                                    : *std::max_element(sight.faceShares.begin(),
                                                                        sight.faceShares.end());
    if (!sight.faceShares.empty()) {
        observations.push_back({"people", peopleConfidence});
        // The largest face decides alone: many small faces do not add up to a portrait.
        if (closest >= closeFaceShare) {
            observations.push_back({"portrait", portraitConfidence});
            observations.push_back({"face", faceConfidence});
        }
        if (sight.faceShares.size() >= crowdFaces)
            observations.push_back({"crowd", crowdConfidence});
    }
    // The stricter test comes first so that "text" is pushed once. Two lines covering 40 % miss
    // the line count and fall to the second branch: text at 0.6 and no document.
    if (sight.textLines >= documentLines && sight.textShare >= documentShare) {
        observations.push_back({"text", denseTextConfidence});
        observations.push_back({"document", documentConfidence});
    } else if (sight.textLines > 0 && sight.textShare >= textShare) {
        observations.push_back({"text", textConfidence});
    }
    return ranked(std::move(observations));
}

ImageClassifier::Sight ImageClassifier::look(const RgbaImage& image) {
    Sight sight;
    // Also keeps the division by `area` below from meeting zero.
    if (image.empty())
        return sight;
    // Boxes without a finite, positive area are left out, as they would otherwise count towards a
    // crowd.
    for (const NormalizedRect& face : VideoAnalyzer::detectFaces(image))
        if (std::isfinite(face.area()) && face.area() > 0.0)
            sight.faceShares.push_back(face.area());
    const double area = static_cast<double>(image.width) * image.height;
    double covered = 0.0;
    for (const TextRecognizer::Line& line : TextRecognizer::recognizeLines(image)) {
        // Written as a negated comparison so that a NaN confidence is rejected too.
        if (!(line.confidence >= textLineConfidence) || line.width <= 0 || line.height <= 0)
            continue;
        // The cast is required: `std::isalnum` is undefined for negative values, which a plain
        // `char` may hold.
        const bool hasInk = std::any_of(line.text.begin(), line.text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        });
        if (!hasInk)
            continue;
        ++sight.textLines;
        covered += static_cast<double>(line.width) * line.height;
    }
    // Overlapping line boxes are counted more than once in `covered`, so the share is capped at 1.
    sight.textShare = std::min(covered / area, 1.0);
    return sight;
}

// Copies the pointer under the lock. The caller can then read the vectors without it, since they
// are not changed once stored and the copy keeps them alive.
std::shared_ptr<const std::vector<ClipMatcher::Vector>> ImageClassifier::labelVectors() const {
    const std::lock_guard guard(m_lock);
    return m_labelVectors;
}

// False before `prepare` has finished and also after it has failed.
bool ImageClassifier::isPrepared() const {
    return labelVectors() != nullptr;
}

bool ImageClassifier::prepare() const {
    {
        // Returns at once when the outcome is settled. A failure is remembered, so later calls do
        // not run the encoder again.
        const std::lock_guard guard(m_lock);
        if (m_labelVectors || m_labelVectorsFailed || !m_clip || m_labels.empty())
            return m_labelVectors != nullptr;
    }
    // The text encoder runs outside the lock; two first callers may both compute, and the
    // first to finish is kept.
    auto vectors = std::make_shared<std::vector<ClipMatcher::Vector>>();
    // `m_labels` is read without the lock because nothing writes to it after construction.
    vectors->reserve(m_labels.size());
    bool any = false;
    // The text encoder loaded once for every label (a failure shows in each label's embedding).
    ClipMatcher::TextHold hold;
    try {
        // `hold` lives until the function returns and so spans the loop. If taking it fails, the
        // prompts are still tried one by one.
        hold = m_clip->holdText();
    } catch (const std::exception&) {
    }
    for (const Entry& entry : m_labels) {
        try {
            // Exactly one vector is added per label, an empty one on failure, because `zeroShot`
            // matches vectors to labels by index.
            vectors->push_back(m_clip->embed(std::string_view(entry.prompt)));
            any = any || !vectors->back().empty();
        } catch (const std::exception&) {
            vectors->emplace_back(); // this identifier is left out
        }
    }
    // Another caller may have finished meanwhile. The first outcome stands, even a failed one, and
    // the return value reports that outcome rather than this call's own work.
    const std::lock_guard guard(m_lock);
    if (!m_labelVectors && !m_labelVectorsFailed) {
        if (any)
            m_labelVectors = std::move(vectors);
        else
            m_labelVectorsFailed = true;
    }
    return m_labelVectors != nullptr;
}

std::shared_ptr<const ImageClassifier>
ImageClassifier::make(std::shared_ptr<const ClipMatcher> clip) {
    if (!clip)
        return std::make_shared<const ImageClassifier>();
    std::shared_ptr<const ImageClassifier> classifier;
    try {
        // Covers a missing file, a table that does not decode and the constructor's own check;
        // each ends in the heuristic classifier.
        classifier = std::make_shared<const ImageClassifier>(clip, shippedLabels());
    } catch (const std::exception& error) {
        Diag::log(std::string("models: label table unusable · ") + error.what());
        return std::make_shared<const ImageClassifier>();
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ready = classifier->prepare();
    const std::string seconds = LogFormat::fixed(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
    Diag::log(ready ? "models: " + std::to_string(classifier->m_labels.size()) +
                          " classifier labels embedded in " + seconds + " s"
                    : std::string("models: classifier labels could not be embedded · faces and "
                                  "text only"));
    // Returned even when preparation failed: with no stored vectors, `classify` takes the
    // heuristic route.
    return classifier;
}

std::vector<Observation> ImageClassifier::classify(const RgbaImage& image,
                                                   const ClipMatcher::Vector* embedding) const {
    try {
        if (embedding && !embedding->empty()) {
            if (const auto vectors = labelVectors()) {
                // Without one vector of the picture's length, `zeroShot` could only return
                // nothing, so the heuristic is used instead. Empty placeholders cannot match, as
                // the embedding is not empty here.
                const bool fits = std::any_of(vectors->begin(), vectors->end(), [&](const auto& v) {
                    return v.size() == embedding->size();
                });
                // The zero-shot answer is final: an empty result does not fall back to the
                // heuristic.
                if (fits)
                    return zeroShot(m_labels, *vectors, *embedding);
            }
        }
        // The face detector and text recogniser run on this route alone; zero-shot does not look
        // at the pixels.
        return fromSight(look(image));
    } catch (const std::exception&) {
        // The caller cannot tell a failure from a picture in which nothing was recognised.
        return {};
    }
}

} // namespace quorrel
