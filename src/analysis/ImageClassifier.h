#pragma once

#include "analysis/ClipMatcher.h"
#include "platform/media/RgbaImage.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The built-in image classifier: a picture in, (identifier, confidence) observations out,
// highest first, only those above `minConfidence`. Identifiers are lower-case words joined by
// "_" and form a hierarchy: a picture of a dog also yields canine, mammal and animal, each at
// least as confident as the identifiers below it.
//
// With a CLIP matcher, classification is zero-shot over the shipped label table
// ("vision-labels.json"): the picture's CLIP vector (computed by the caller, so the image
// encoder runs once per picture) is compared with one prompt vector per identifier. The prompt
// vectors come from the matcher's text cache or text encoder, once per classifier, in
// `prepare()` (slow with the text encoder: call it while the engine loads, never inside a
// watched step). Without a matcher, before `prepare`, or without a picture vector, a cheap
// heuristic says only what it can see: faces give the person identifiers, dense text gives the
// text identifiers, anything else gives nothing.
//
// One classifier is shared by every analysis thread: `classify` and `prepare` may be called
// from several threads at once. One lock guards the prompt vectors and is never held while the
// text encoder runs. Nothing throws out of `classify`.
class ImageClassifier {
public:
    struct Observation {
        std::string identifier;
        float confidence = 0.0f;
        bool operator==(const Observation&) const = default;
    };

    // One identifier of the label table: its CLIP prompt and its direct parents.
    struct Entry {
        std::string identifier;
        std::string prompt;
        std::vector<std::string> parents;
        bool operator==(const Entry&) const = default;
    };

    // Observations at or below this confidence are not returned.
    static constexpr float minConfidence = 0.05f;
    // CLIP's logit scale: cosine similarities times this are the softmax's logits.
    static constexpr float logitScale = 100.0f;

    // The heuristic only.
    ImageClassifier();
    // Zero-shot over `labels` with `clip` (may be null: the heuristic only) once prepared.
    // Throws CorruptFileError when an identifier is listed twice, a parent is unknown or an
    // identifier is its own ancestor.
    ImageClassifier(std::shared_ptr<const ClipMatcher> clip, std::vector<Entry> labels);

    // The classifier an engine uses: with `clip`, zero-shot over the shipped label table,
    // prepared (slow, see above); a missing or broken table is logged and gives the heuristic.
    // Without `clip`, the heuristic. Never throws.
    static std::shared_ptr<const ImageClassifier> make(std::shared_ptr<const ClipMatcher> clip);

    // `embedding` is the picture's CLIP vector when the caller has one. Never throws.
    std::vector<Observation> classify(const RgbaImage& image,
                                      const ClipMatcher::Vector* embedding = nullptr) const;

    // Embeds every label prompt (a prompt that cannot be embedded leaves its identifier out);
    // a second call does nothing. True when zero-shot classification is available afterwards.
    // Never throws.
    bool prepare() const;
    bool isPrepared() const;

    // The shipped label table "vision-labels.json" from the resources. Throws ResourceError
    // when it is missing, CorruptFileError when it does not decode or a parent is unknown.
    static std::vector<Entry> shippedLabels();
    static std::vector<Entry> readLabels(const std::filesystem::path& file);

    // Zero-shot confidences: a softmax over the scaled cosines of every identifier's prompt
    // vector, then each identifier takes the sum of its own share and the shares of all
    // identifiers below it (each counted once). Highest first, ties in table order; only those
    // above `minConfidence`. `labelVectors` holds one vector per entry (an empty vector leaves
    // the entry out).
    static std::vector<Observation> zeroShot(const std::vector<Entry>& labels,
                                             const std::vector<ClipMatcher::Vector>& labelVectors,
                                             const ClipMatcher::Vector& embedding);

    // What a picture shows without CLIP, from the face boxes (as shares of the picture) and the
    // text lines found in it. Highest first.
    struct Sight {
        std::vector<double> faceShares; // each face box's area over the picture's area
        double textShare = 0;           // the area of confident text lines over the picture's
        std::size_t textLines = 0;      // how many confident text lines there are
    };
    static std::vector<Observation> fromSight(const Sight& sight);
    // Faces and text of a picture through the face detector and text recogniser.
    static Sight look(const RgbaImage& image);

private:
    // The prompt vectors once prepared, else null.
    std::shared_ptr<const std::vector<ClipMatcher::Vector>> labelVectors() const;

    std::shared_ptr<const ClipMatcher> m_clip;
    std::vector<Entry> m_labels;
    mutable std::mutex m_lock; // guards the two below
    mutable std::shared_ptr<const std::vector<ClipMatcher::Vector>> m_labelVectors;
    mutable bool m_labelVectorsFailed = false;
};

} // namespace quorrel
