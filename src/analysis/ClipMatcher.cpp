#include "analysis/ClipMatcher.h"

#include "catalogue/LogFormat.h"

#include "analysis/ModelStoreError.h"
#include "catalogue/Diag.h"
#include "platform/CorruptFileError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace quorrel {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string oneDecimal(double seconds) {
    return LogFormat::fixed(seconds, 1);
}

} // namespace

std::shared_ptr<const CompiledModel> ClipMatcher::loadModel(const std::filesystem::path& url) {
    return CompiledModel::load(url);
}

std::shared_ptr<const CompiledModel> ClipMatcher::textModel() const {
    if (!m_textModelURL) {
        return nullptr;
    }
    {
        std::lock_guard lock(m_lock);
        if (auto loaded = m_textModel.lock()) {
            return loaded;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const CompiledModel> model = loadModel(*m_textModelURL);
    Diag::log("models: CLIP text encoder loaded in " + oneDecimal(secondsSince(start)) + " s");
    std::lock_guard lock(m_lock);
    if (auto loaded = m_textModel.lock()) {
        return loaded; // another caller's, loaded meanwhile
    }
    m_textModel = model;
    return model;
}

ClipMatcher::TextHold ClipMatcher::holdText() const {
    return textModel();
}

ClipMatcher::ClipMatcher(const std::filesystem::path& imageModelURL,
                         const std::optional<std::filesystem::path>& textModelURL,
                         std::shared_ptr<const CLIPTokenizer> tokenizer, Embeddings themes)
    : m_tokenizer(std::move(tokenizer)), m_textCache(std::move(themes)) {
    // Every model of this runtime computes on the CPU only.
    auto start = std::chrono::steady_clock::now();
    m_imageModel = loadModel(imageModelURL);
    Diag::log("models: CLIP image encoder loaded in " + oneDecimal(secondsSince(start)) +
              " s (computeUnits cpuOnly)");
    // Held until the theme prompts are embedded.
    std::shared_ptr<const CompiledModel> text;
    if (textModelURL) {
        m_textModelURL = textModelURL;
        text = textModel();
    }

    const auto& inputs = m_imageModel->inputs();
    const auto image = std::find_if(inputs.begin(), inputs.end(), [](const auto& input) {
        return input.type == FeatureType::image;
    });
    if (image == inputs.end() || image->pixelsWide <= 0 || image->pixelsHigh <= 0) {
        throw CorruptFileError();
    }
    m_imageInput = image->name;
    m_imageSize = {static_cast<double>(image->pixelsWide), static_cast<double>(image->pixelsHigh)};
    if (text && !text->inputs().empty()) {
        m_textInput = text->inputs().front().name;
    }

    for (const Theme theme : allThemes) {
        if (theme == Theme::other) {
            continue;
        }
        std::vector<Vector> vectors;
        for (const std::string_view prompt : clipPrompts(theme)) {
            try {
                vectors.push_back(embed(prompt));
            } catch (const std::exception&) {
                // A prompt that cannot be embedded is left out.
            }
        }
        m_themeEmbeddings.emplace_back(theme, std::move(vectors));
    }
    for (const auto& [theme, vectors] : m_themeEmbeddings) {
        if (vectors.empty()) {
            throw CorruptFileError();
        }
    }
}

ClipMatcher::Vector ClipMatcher::embed(std::string_view text) const {
    const std::string key(text);
    {
        std::lock_guard lock(m_lock);
        if (const auto hit = m_textCache.find(key); hit != m_textCache.end()) {
            return hit->second;
        }
    }
    if (!m_textModelURL || !m_textInput) {
        throw ModelStoreError::missing("CLIP text encoder");
    }
    const auto model = textModel();
    Vector vector = textEmbedding(*model, *m_textInput, *m_tokenizer, text);
    {
        std::lock_guard lock(m_lock);
        m_textCache.insert_or_assign(key, vector);
    }
    return vector;
}

ClipMatcher::Vector ClipMatcher::textEmbedding(const CompiledModel& textModel,
                                               const std::string& input,
                                               const CLIPTokenizer& tokenizer,
                                               std::string_view text) {
    MultiArray ids;
    ids.type = ArrayType::int32;
    ids.shape = {1, CLIPTokenizer::contextLength};
    ids.ints = tokenizer.encode(text);
    FeatureMap inputs;
    inputs.emplace(input, std::move(ids));
    return normalize(floats(textModel.predict(inputs)));
}

ClipMatcher::Vector ClipMatcher::embed(const RgbaImage& image) const {
    FeatureMap inputs;
    inputs.emplace(m_imageInput, centreCropAndScale(image, static_cast<int>(m_imageSize.first),
                                                    static_cast<int>(m_imageSize.second)));
    return normalize(floats(m_imageModel->predict(inputs)));
}

ClipMatcher::Vector ClipMatcher::floats(const FeatureMap& outputs) {
    for (const auto& [name, value] : outputs) {
        if (const auto* array = std::get_if<MultiArray>(&value)) {
            if (array->type == ArrayType::float32) {
                return array->floats;
            }
            return Vector(array->ints.begin(), array->ints.end());
        }
    }
    return {};
}

ClipMatcher::Vector ClipMatcher::normalize(Vector vector) {
    float sum = 0.0f;
    for (const float v : vector) {
        sum += v * v;
    }
    const float length = std::sqrt(sum);
    if (length > 0.0f) {
        for (float& v : vector) {
            v /= length;
        }
    }
    return vector;
}

float ClipMatcher::cosine(const Vector& a, const Vector& b) {
    if (a.size() != b.size()) {
        return -1.0f;
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

std::vector<ClipMatcher::ThemeScore> ClipMatcher::scoresInOrder(const Vector& embedding) const {
    std::vector<ThemeScore> scores;
    for (const auto& [theme, vectors] : m_themeEmbeddings) {
        float best = -1.0f;
        bool first = true;
        for (const auto& vector : vectors) {
            const float score = cosine(embedding, vector);
            if (first || score > best) {
                best = score;
                first = false;
            }
        }
        scores.push_back({theme, best});
    }
    return scores;
}

std::vector<ClipMatcher::ThemeScore> ClipMatcher::themeScores(const Vector& embedding) const {
    auto scores = scoresInOrder(embedding);
    std::stable_sort(scores.begin(), scores.end(),
                     [](const ThemeScore& a, const ThemeScore& b) { return a.score > b.score; });
    return scores;
}

ClipMatcher::ThemeScore ClipMatcher::bestTheme(const Vector& embedding) const {
    const auto scores = scoresInOrder(embedding);
    ThemeScore best = scores.front();
    for (const auto& score : scores) {
        if (score.score > best.score) {
            best = score;
        }
    }
    return best;
}

ClipMatcher::ThemeScore ClipMatcher::bestTheme(const RgbaImage& image) const {
    try {
        return bestTheme(embed(image));
    } catch (const std::exception&) {
        return {Theme::other, 0.0f};
    }
}

std::vector<std::string> ClipMatcher::folderPrompts(const std::string& name) {
    return {"a photo of " + name, name, "a picture related to " + name};
}

ClipMatcher::Vector ClipMatcher::folderEmbedding(const std::string& name) const {
    std::vector<Vector> vectors;
    TextHold hold; // taken once a prompt is not cached: the text encoder for all three
    for (const auto& prompt : folderPrompts(name)) {
        try {
            if (!hold && !cached(prompt)) {
                hold = holdText();
            }
            vectors.push_back(embed(prompt));
        } catch (const std::exception&) {
            // A prompt that cannot be embedded is left out.
        }
    }
    if (vectors.empty()) {
        return {};
    }
    Vector sum(vectors.front().size(), 0.0f);
    for (const auto& vector : vectors) {
        if (vector.size() != sum.size()) {
            continue; // another model's vector: it cannot be added
        }
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += vector[i];
        }
    }
    return normalize(std::move(sum));
}

std::optional<ClipMatcher::FolderScore>
ClipMatcher::bestFolder(const Vector& embedding, const std::vector<std::string>& folders) const {
    if (folders.empty()) {
        return std::nullopt;
    }
    FolderScore best;
    bool first = true;
    for (const auto& name : folders) {
        const float score = cosine(embedding, folderEmbedding(name));
        if (first || score > best.score) {
            best = {name, score};
            first = false;
        }
    }
    if (best.score >= folderThreshold()) {
        return best;
    }
    return std::nullopt;
}

std::optional<ClipMatcher::FolderScore>
ClipMatcher::bestFolder(const RgbaImage& image, const std::vector<std::string>& folders) const {
    Vector embedding;
    try {
        embedding = embed(image);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return bestFolder(embedding, folders);
}

bool ClipMatcher::cached(const std::string& text) const {
    std::lock_guard lock(m_lock);
    return m_textCache.count(text) != 0;
}

ClipMatcher::Embeddings ClipMatcher::themePromptEmbeddings() const {
    Embeddings out;
    const TextHold hold = holdText();
    for (const Theme theme : allThemes) {
        if (theme == Theme::other) {
            continue;
        }
        for (const std::string_view prompt : clipPrompts(theme)) {
            out.insert_or_assign(std::string(prompt), embed(prompt));
        }
    }
    return out;
}

} // namespace quorrel
