#include "runtime/ModelRuntime.h"

#include <algorithm>
#include <cmath>

namespace quorrel {

namespace {

// The taps of one output position along one axis: source index `first` and its weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Antialiased linear filtering along one axis from `in` samples to a scaled length of
// `scaled`, of which the `count` samples from `offset` on are kept. The filter widens with the
// shrink factor, so a reduction averages every source sample it covers.
std::vector<Taps> axisTaps(int in, int scaled, int offset, int count) {
    const double scale = static_cast<double>(in) / scaled;
    const double support = scale >= 1.0 ? scale : 1.0;
    const double inverse = scale >= 1.0 ? 1.0 / scale : 1.0;
    std::vector<Taps> taps(count);
    for (int i = 0; i < count; ++i) {
        const double centre = scale * (offset + i + 0.5);
        const int low = std::max(static_cast<int>(centre - support + 0.5), 0);
        const int high = std::min(static_cast<int>(centre + support + 0.5), in);
        Taps& t = taps[i];
        t.first = low;
        double total = 0.0;
        for (int j = low; j < high; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs((j - centre + 0.5) * inverse));
            t.weights.push_back(static_cast<float>(w));
            total += w;
        }
        if (total > 0.0) {
            for (float& w : t.weights) {
                w = static_cast<float>(w / total);
            }
        }
    }
    return taps;
}

} // namespace

RgbaImage centreCropAndScale(const RgbaImage& picture, int width, int height) {
    if (picture.empty() || width <= 0 || height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
        throw ModelInputError("The picture cannot be prepared for the model.");
    }
    const double factor = std::max(static_cast<double>(width) / picture.width,
                                   static_cast<double>(height) / picture.height);
    const int scaledWidth = std::max(width, static_cast<int>(std::lround(picture.width * factor)));
    const int scaledHeight =
        std::max(height, static_cast<int>(std::lround(picture.height * factor)));
    const auto columns = axisTaps(picture.width, scaledWidth, (scaledWidth - width) / 2, width);
    const auto rows = axisTaps(picture.height, scaledHeight, (scaledHeight - height) / 2, height);

    // Source rows that any output row reads.
    int top = picture.height;
    int bottom = 0;
    for (const auto& t : rows) {
        top = std::min(top, t.first);
        bottom = std::max(bottom, t.first + static_cast<int>(t.weights.size()));
    }
    bottom = std::max(bottom, top);

    // Horizontal pass over those rows, four channels as floats.
    std::vector<float> across(static_cast<std::size_t>(bottom - top) * width * 4);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* in = picture.row(y);
        float* out = across.data() + static_cast<std::size_t>(y - top) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Taps& t = columns[x];
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::uint8_t* p = in + (t.first + k) * 4;
                for (int c = 0; c < 4; ++c) {
                    sum[c] += t.weights[k] * p[c];
                }
            }
            std::copy(sum, sum + 4, out + x * 4);
        }
    }

    // Vertical pass, rounded to the nearest level.
    RgbaImage result(width, height);
    for (int y = 0; y < height; ++y) {
        const Taps& t = rows[y];
        std::uint8_t* out = result.row(y);
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const float* p =
                    across.data() + (static_cast<std::size_t>(t.first - top + k) * width + x) * 4;
                for (int c = 0; c < 4; ++c) {
                    sum[c] += t.weights[k] * p[c];
                }
            }
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::nearbyint(sum[c]), 0.0f, 255.0f));
            }
        }
    }
    return result;
}

} // namespace quorrel
