#pragma once

#include "analysis/CLIPTokenizer.h"
#include "catalogue/Theme.h"
#include "platform/media/RgbaImage.h"
#include "runtime/ModelRuntime.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorrel {

// Runs the two CLIP encoders and scores an image vector against the prompt vectors of every
// photo theme and of user-named custom folders. Text vectors are cached for the matcher's life,
// starting from the shipped theme embeddings ("clip-themes.json").
//
// The image encoder stays loaded for the matcher's life. The text encoder is loaded only while
// texts are embedded (the theme prompts at construction, a classifier's labels, a new custom
// folder's prompts) and let go when no call and no TextHold needs it, so that its weights are
// not resident while only pictures are analysed.
//
// One matcher is shared by every analysis thread of an engine: all members may be called from
// several threads at once. The text cache and the loaded text encoder are guarded by one lock
// that is never held while an encoder loads or runs (two first callers may both load it; the
// first one kept is shared); the encoders themselves are re-entrant. `folderThreshold` is
// atomic.
class ClipMatcher {
public:
    using Vector = std::vector<float>;
    using Embeddings = std::unordered_map<std::string, Vector>;

    struct ThemeScore {
        Theme theme = Theme::other;
        float score = 0.0f;
        bool operator==(const ThemeScore&) const = default;
    };
    struct FolderScore {
        std::string name;
        float score = 0.0f;
        bool operator==(const FolderScore&) const = default;
    };

    static constexpr float defaultFolderThreshold = 0.18f;

    // Keeps the text encoder loaded for as long as it lives, over a run of embed(text) calls.
    using TextHold = std::shared_ptr<const void>;

    // Loads the compiled image encoder and, when given, the text encoder, then embeds every
    // theme prompt (from `themes` when it holds it, else with the text encoder). Throws the
    // loading error of a model, or CorruptFileError when the image encoder has no image input
    // or a theme is left without any prompt vector.
    ClipMatcher(const std::filesystem::path& imageModelURL,
                const std::optional<std::filesystem::path>& textModelURL,
                std::shared_ptr<const CLIPTokenizer> tokenizer, Embeddings themes);

    // A cached vector as stored, else the text encoder's normalised vector (then cached),
    // loading the encoder when nothing holds it. Throws ModelStoreError::missing("CLIP text
    // encoder") without a text encoder, or the encoder's loading or prediction error.
    Vector embed(std::string_view text) const;
    // The text encoder loaded (if it is not) and held until the hold is dropped; empty without a
    // text encoder. Throws the loading error.
    TextHold holdText() const;
    // The image encoder's normalised vector of the picture, centre-cropped to the encoder's
    // size. Throws the preparation or prediction error.
    Vector embed(const RgbaImage& image) const;

    // The best of the ten scored themes (never Theme::other); ties go to the earlier theme.
    ThemeScore bestTheme(const Vector& embedding) const;
    // (Theme::other, 0) when the image cannot be embedded.
    ThemeScore bestTheme(const RgbaImage& image) const;
    // The ten scored themes, highest first; equal scores keep the taxonomy order.
    std::vector<ThemeScore> themeScores(const Vector& embedding) const;

    // The best folder (ties to the earlier name) when its score reaches folderThreshold.
    std::optional<FolderScore> bestFolder(const Vector& embedding,
                                          const std::vector<std::string>& folders) const;
    std::optional<FolderScore> bestFolder(const RgbaImage& image,
                                          const std::vector<std::string>& folders) const;

    // Every theme prompt to its vector; the first failure is thrown.
    Embeddings themePromptEmbeddings() const;

    float folderThreshold() const { return m_folderThreshold.load(std::memory_order_relaxed); }
    void setFolderThreshold(float threshold) {
        m_folderThreshold.store(threshold, std::memory_order_relaxed);
    }

    const std::string& imageInput() const { return m_imageInput; }
    std::pair<double, double> imageSize() const { return m_imageSize; }
    const std::optional<std::string>& textInput() const { return m_textInput; }
    bool hasTextModel() const { return m_textModelURL.has_value(); }

    // "a photo of <name>", "<name>", "a picture related to <name>".
    static std::vector<std::string> folderPrompts(const std::string& name);
    // Divided by its length unless that is 0.
    static Vector normalize(Vector vector);
    // The dot product of equal-length vectors, summed in order; -1 for different lengths.
    static float cosine(const Vector& a, const Vector& b);
    // The first multi-array among a prediction's outputs, as floats; empty without one.
    static Vector floats(const FeatureMap& outputs);
    // The text encoder's normalised vector of a text, fed to its input `input` as 1 x 77
    // 32-bit ids. Throws the encoder's error.
    static Vector textEmbedding(const CompiledModel& textModel, const std::string& input,
                                const CLIPTokenizer& tokenizer, std::string_view text);

private:
    static std::shared_ptr<const CompiledModel> loadModel(const std::filesystem::path& url);
    bool cached(const std::string& text) const;
    // The loaded text encoder, or a newly loaded one; null without a text encoder.
    std::shared_ptr<const CompiledModel> textModel() const;
    // Every scored theme with its score, in taxonomy order.
    std::vector<ThemeScore> scoresInOrder(const Vector& embedding) const;
    // The normalised sum of the folder's prompt vectors; prompts that cannot be embedded and
    // vectors whose length differs from the first one's are left out. Empty without any.
    Vector folderEmbedding(const std::string& name) const;

    std::shared_ptr<const CompiledModel> m_imageModel;
    std::optional<std::filesystem::path> m_textModelURL;
    mutable std::weak_ptr<const CompiledModel> m_textModel; // guarded by m_lock
    std::shared_ptr<const CLIPTokenizer> m_tokenizer;
    std::string m_imageInput;
    std::pair<double, double> m_imageSize{0.0, 0.0};
    std::optional<std::string> m_textInput;
    mutable Embeddings m_textCache; // guarded by m_lock
    mutable std::mutex m_lock;      // guards m_textCache and m_textModel
    std::vector<std::pair<Theme, std::vector<Vector>>> m_themeEmbeddings;
    std::atomic<float> m_folderThreshold{defaultFolderThreshold};
};

} // namespace quorrel
