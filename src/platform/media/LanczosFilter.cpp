#include "platform/media/LanczosFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorrel::LanczosFilter {

namespace {

// Weights are fixed point with this many fraction bits; a pixel's sum of products stays far
// inside 32 bits (255 × 2^14 × the weights' absolute sum, under 2).
constexpr int fraction = 14;
constexpr int one = 1 << fraction;
constexpr double pi = 3.14159265358979323846;

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The taps of one axis, from `from` samples to `to`: for each output sample, `taps` weights
// (an even number, for pairs of samples in one multiply-add) over the samples from first[i] on.
// The window stays inside [0, from) when it fits; past the edge its weights are 0.
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights; // to × taps, each output's summing to `one`
};

Axis axis(int from, int to) {
    const double scale = static_cast<double>(from) / to;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    Axis out;
    out.taps = static_cast<int>(std::floor(2.0 * support)) + 2;
    out.taps += out.taps & 1;
    out.first.resize(to);
    out.weights.assign(static_cast<std::size_t>(to) * out.taps, 0);
    std::vector<double> raw(out.taps);
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::floor(centre - support)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + support)) - 1;
        const int start = std::clamp(lo, 0, std::max(0, from - out.taps));
        out.first[i] = start;
        std::fill(raw.begin(), raw.end(), 0.0);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double w = lanczos3((j - centre) / stretch);
            raw[std::clamp(j, 0, from - 1) - start] += w; // the edge sample repeated
            sum += w;
        }
        std::int16_t* weights = out.weights.data() + static_cast<std::size_t>(i) * out.taps;
        int total = 0;
        int largest = 0;
        for (int t = 0; t < out.taps; ++t) {
            weights[t] = static_cast<std::int16_t>(std::lround(raw[t] / sum * one));
            total += weights[t];
            if (std::abs(raw[t]) > std::abs(raw[largest]))
                largest = t;
        }
        // A flat picture stays exactly flat.
        weights[largest] = static_cast<std::int16_t>(weights[largest] + one - total);
    }
    return out;
}

// Two neighbouring weights repeated for four multiply-adds of pairs of samples.
struct alignas(16) Pair {
    std::int16_t w[8];
};

// Each output's weights as pairs, output by output.
std::vector<Pair> pairsOf(const Axis& axis) {
    std::vector<Pair> pairs(axis.weights.size() / 2);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (int lane = 0; lane < 8; ++lane)
            pairs[i].w[lane] = axis.weights[2 * i + (lane & 1)];
    return pairs;
}

__m128i loaded(const Pair& pair) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(pair.w));
}

std::uint8_t clamped(int sum) {
    return static_cast<std::uint8_t>(std::clamp((sum + one / 2) >> fraction, 0, 255));
}

// One output row from `taps` source rows of `bytes` bytes: the weighted sums of each byte.
void filterDown(const std::uint8_t* const* rows, const std::int16_t* weights, const Pair* pairs,
                int taps, int bytes, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(one / 2);
    int x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m128i s0 = half;
        __m128i s1 = half;
        __m128i s2 = half;
        __m128i s3 = half;
        for (int t = 0; t < taps; t += 2) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x));
            const __m128i lo = _mm_unpacklo_epi8(p, q);
            const __m128i hi = _mm_unpackhi_epi8(p, q);
            const __m128i w = loaded(pairs[t / 2]);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        const __m128i low =
            _mm_packs_epi32(_mm_srai_epi32(s0, fraction), _mm_srai_epi32(s1, fraction));
        const __m128i high =
            _mm_packs_epi32(_mm_srai_epi32(s2, fraction), _mm_srai_epi32(s3, fraction));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < bytes; ++x) {
        int sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += rows[t][x] * weights[t];
        out[x] = clamped(sum);
    }
}

// One RGBA output row from a row of `bands`-byte pixels, padded with at least 4 readable bytes
// past the last pixel the taps reach: four channels at once, two taps a multiply-add. A 3-band
// pixel's fourth byte is its neighbour's, and every output's alpha is 255.
void filterAcross(const std::uint8_t* row, int bands, const Axis& across, const Pair* pairs,
                  int width, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(one / 2);
    const int pairCount = across.taps / 2;
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* in = row + static_cast<std::size_t>(across.first[i]) * bands;
        const Pair* w = pairs + static_cast<std::size_t>(i) * pairCount;
        __m128i sum = half;
        for (int t = 0; t < pairCount; ++t) {
            int a = 0;
            int b = 0;
            std::memcpy(&a, in + 2 * t * bands, 4);
            std::memcpy(&b, in + (2 * t + 1) * bands, 4);
            const __m128i both = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(both, zero), loaded(w[t])));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, fraction), zero);
        const std::uint32_t pixel =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero))) |
            0xff000000U;
        std::memcpy(out + static_cast<std::size_t>(i) * 4, &pixel, 4);
    }
}

} // namespace

std::optional<RgbaImage> filtered(Rows& rows, int pixelsWide, int pixelsHigh, int bands, int width,
                                  int height) {
    if (pixelsWide < 1 || pixelsHigh < 1 || width < 1 || height < 1 || (bands != 3 && bands != 4))
        return std::nullopt;
    const Axis down = axis(pixelsHigh, height);
    const Axis across = axis(pixelsWide, width);
    const std::vector<Pair> downPairs = pairsOf(down);
    const std::vector<Pair> acrossPairs = pairsOf(across);

    const int rowBytes = pixelsWide * bands;
    // The column-filtered row, wide enough for every tap's window and a 4-byte read past it.
    std::vector<std::uint8_t> line(
        static_cast<std::size_t>(std::max(pixelsWide, across.taps)) * bands + 8);
    std::vector<const std::uint8_t*> taps(down.taps);
    RgbaImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const int first = down.first[y];
        const int last = std::min(pixelsHigh, first + down.taps);
        if (!rows.load(first, last))
            return std::nullopt;
        for (int t = 0; t < down.taps; ++t)
            taps[t] = rows.row(std::min(first + t, pixelsHigh - 1));
        const std::size_t at = static_cast<std::size_t>(y) * down.taps;
        filterDown(taps.data(), down.weights.data() + at, downPairs.data() + at / 2, down.taps,
                   rowBytes, line.data());
        filterAcross(line.data(), bands, across, acrossPairs.data(), width, out.row(y));
    }
    return out;
}

} // namespace quorrel::LanczosFilter
