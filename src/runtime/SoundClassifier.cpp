#include "runtime/SoundClassifier.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <numbers>
#include <optional>

namespace quorrel {

const SoundClassification* SoundWindowResult::classification(std::string_view identifier) const {
    for (const auto& c : classifications)
        if (c.identifier == identifier)
            return &c;
    return nullptr;
}

namespace {

// Frame analysis: 40 ms frames every 10 ms; pitch searched between 65 and 550 Hz.
constexpr double frameSeconds = 0.040;
constexpr double frameHopSeconds = 0.010;
constexpr double minPitch = 65.0;
constexpr double maxPitch = 550.0;
constexpr double voicingThreshold = 0.55; // normalised autocorrelation peak of a voiced frame
constexpr double preEmphasis = 0.97;      // flattens the spectral tilt before analysis
constexpr double silenceFloorDb = -70.0;  // frames quieter than this (dBFS) are silence
constexpr double loudRangeDb = 35.0;      // frames this far below the window's peak are quiet
constexpr std::size_t bridgeFrames = 2;   // unvoiced frames inside one voiced stretch
constexpr std::size_t minRunFrames = 5;   // the shortest voiced stretch that counts
constexpr double voicingLowHz = 50.0;     // the band whose periodicity gives the pitch
constexpr double voicingHighHz = 1000.0;
constexpr std::size_t bandCount = 16; // log-spaced bands of the spectral envelope
constexpr double bandLowHz = 150.0;
constexpr double bandHighHz = 5000.0;
constexpr double fluxScaleDb = 10.0;
constexpr std::size_t stabilityLagFrames = 5;
constexpr double flatnessLowHz = 100.0;
constexpr double flatnessHighHz = 5000.0;
// A window finishes the stream when more than this share of a hop is left uncovered at the end.
constexpr double tailShare = 0.5;

// In-place iterative radix-2 FFT; `data.size()` is a power of two.
void fft(std::vector<std::complex<double>>& data, bool inverse) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = data[i + k];
                const auto v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (auto& x : data)
            x /= static_cast<double>(n);
}

struct Frame {
    double levelDb = -120; // mean square of the frame in dB full scale
    double rms = 0;
    double voicing = 0; // normalised autocorrelation peak in the pitch range
    double pitch = 0;   // Hz, when voiced
    double flatness = 1;
    double flux = 0;      // band levels against the previous frame
    double stability = 0; // fine spectrum against the one stabilityLagFrames before
    double centroid = 0;  // Hz
};

// Turns samples into frame features; keeps the previous spectrum for the flux.
class FrameAnalyzer {
public:
    explicit FrameAnalyzer(double sampleRate)
        : m_sampleRate(sampleRate),
          m_length(static_cast<std::size_t>(std::lround(frameSeconds * sampleRate))),
          m_hop(static_cast<std::size_t>(std::lround(frameHopSeconds * sampleRate))) {
        m_fftSize = 1;
        while (m_fftSize < 2 * m_length)
            m_fftSize <<= 1;
        m_window.resize(m_length);
        for (std::size_t i = 0; i < m_length; ++i)
            m_window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / m_length);
        // The window's own autocorrelation, which divides out of the frame's.
        std::vector<std::complex<double>> w(m_fftSize);
        for (std::size_t i = 0; i < m_length; ++i)
            w[i] = m_window[i];
        fft(w, false);
        for (auto& x : w)
            x = std::norm(x);
        fft(w, true);
        m_windowCorrelation.resize(m_length);
        for (std::size_t i = 0; i < m_length; ++i)
            m_windowCorrelation[i] = w[i].real() / w[0].real();
        m_minLag = static_cast<std::size_t>(std::floor(sampleRate / maxPitch));
        m_maxLag =
            std::min(static_cast<std::size_t>(std::ceil(sampleRate / minPitch)), m_length / 2);
        m_lowBin = static_cast<std::size_t>(flatnessLowHz * m_fftSize / sampleRate);
        m_highBin = std::min(static_cast<std::size_t>(flatnessHighHz * m_fftSize / sampleRate),
                             m_fftSize / 2);
        m_voicingLowBin = static_cast<std::size_t>(voicingLowHz * m_fftSize / sampleRate);
        m_voicingHighBin = static_cast<std::size_t>(voicingHighHz * m_fftSize / sampleRate);
        // Pre-emphasis (1 - a z^-1) applied to the power spectrum: flattens the spectral tilt.
        m_emphasis.resize(m_fftSize / 2 + 1);
        for (std::size_t k = 0; k < m_emphasis.size(); ++k)
            m_emphasis[k] = 1 + preEmphasis * preEmphasis -
                            2 * preEmphasis * std::cos(2 * std::numbers::pi * k / m_fftSize);
        m_buffer.resize(m_fftSize);
        for (std::size_t b = 0; b <= bandCount; ++b) {
            const double hz =
                bandLowHz * std::pow(bandHighHz / bandLowHz, static_cast<double>(b) / bandCount);
            m_bandEdges.push_back(
                static_cast<std::size_t>(std::lround(hz * m_fftSize / sampleRate)));
        }
    }

    std::size_t length() const { return m_length; }
    std::size_t hop() const { return m_hop; }

    Frame analyze(const float* samples) {
        Frame frame;
        double mean = 0;
        for (std::size_t i = 0; i < m_length; ++i)
            mean += samples[i];
        mean /= static_cast<double>(m_length);
        double energy = 0;
        std::fill(m_buffer.begin(), m_buffer.end(), std::complex<double>(0));
        for (std::size_t i = 0; i < m_length; ++i) {
            const double x = samples[i] - mean;
            energy += x * x;
            m_buffer[i] = x * m_window[i];
        }
        energy /= static_cast<double>(m_length);
        frame.rms = std::sqrt(energy);
        frame.levelDb = 10 * std::log10(energy + 1e-12);

        fft(m_buffer, false);
        std::vector<double> magnitude(m_highBin - m_lowBin);
        double logSum = 0, sum = 0, weighted = 0;
        for (std::size_t k = m_lowBin; k < m_highBin; ++k) {
            const double power = std::norm(m_buffer[k]) * m_emphasis[k] + 1e-18;
            logSum += std::log(power);
            sum += power;
            weighted += power * static_cast<double>(k);
            magnitude[k - m_lowBin] = std::sqrt(power);
        }
        const double bins = static_cast<double>(m_highBin - m_lowBin);
        frame.flatness = std::exp(logSum / bins) / (sum / bins);
        frame.centroid = weighted / sum * m_sampleRate / static_cast<double>(m_fftSize);
        // Centred and scaled to unit length, so that a product of two is their correlation.
        double magnitudeMean = 0;
        for (double m : magnitude)
            magnitudeMean += m;
        magnitudeMean /= bins;
        double norm = 0;
        for (auto& m : magnitude) {
            m -= magnitudeMean;
            norm += m * m;
        }
        norm = std::sqrt(norm) + 1e-18;
        for (auto& m : magnitude)
            m /= norm;
        // Tonal stability: how much of the fine spectrum (its harmonics) is still there a few
        // frames later; held notes keep it, speech and noise do not.
        if (m_history.size() == stabilityLagFrames) {
            double dot = 0;
            for (std::size_t k = 0; k < magnitude.size(); ++k)
                dot += magnitude[k] * m_history.front()[k];
            frame.stability = std::max(dot, 0.0);
            m_history.pop_front();
        }
        m_history.push_back(std::move(magnitude));
        // Flux of the coarse spectral envelope: the mean change of the band levels in dB, which
        // formant movements raise and the random fine structure of noise does not.
        std::vector<double> bands(m_bandEdges.size() - 1);
        for (std::size_t b = 0; b + 1 < m_bandEdges.size(); ++b) {
            double power = 1e-12;
            for (std::size_t k = m_bandEdges[b]; k < m_bandEdges[b + 1]; ++k)
                power += std::norm(m_buffer[k]) * m_emphasis[k];
            bands[b] = 10 * std::log10(power);
        }
        if (!m_previousBands.empty()) {
            double flux = 0;
            for (std::size_t b = 0; b < bands.size(); ++b)
                flux += std::abs(bands[b] - m_previousBands[b]);
            frame.flux = flux / static_cast<double>(bands.size()) / fluxScaleDb;
        }
        m_previousBands = std::move(bands);

        // Pitch from the autocorrelation of the voicing band only, so that hiss above it and
        // rumble below it do not hide the periodicity.
        for (std::size_t k = 0; k < m_fftSize; ++k) {
            const std::size_t bin = std::min(k, m_fftSize - k);
            m_buffer[k] =
                bin >= m_voicingLowBin && bin <= m_voicingHighBin ? std::norm(m_buffer[k]) : 0.0;
        }
        fft(m_buffer, true);
        const double r0 = m_buffer[0].real();
        if (r0 > 0) {
            double best = 0;
            std::size_t bestLag = 0;
            // The highest local peak inside the pitch range: a correlation that only falls
            // from lag 0 (low rumble) has none.
            auto at = [&](std::size_t lag) {
                return m_buffer[lag].real() / r0 / m_windowCorrelation[lag];
            };
            for (std::size_t lag = m_minLag + 1; lag < m_maxLag; ++lag) {
                const double r = at(lag);
                if (r > best && r >= at(lag - 1) && r >= at(lag + 1)) {
                    best = r;
                    bestLag = lag;
                }
            }
            frame.voicing = std::min(best, 1.0);
            if (bestLag > 0)
                frame.pitch = m_sampleRate / static_cast<double>(bestLag);
        }
        return frame;
    }

private:
    double m_sampleRate;
    std::size_t m_length;
    std::size_t m_hop;
    std::size_t m_fftSize;
    std::size_t m_minLag = 0, m_maxLag = 0, m_lowBin = 0, m_highBin = 0;
    std::size_t m_voicingLowBin = 0, m_voicingHighBin = 0;
    std::vector<double> m_emphasis;
    std::vector<double> m_window;
    std::vector<double> m_windowCorrelation;
    std::vector<std::complex<double>> m_buffer;
    std::deque<std::vector<double>> m_history; // fine spectra of the last frames
    std::vector<std::size_t> m_bandEdges;
    std::vector<double> m_previousBands;
};

// Standard deviation; 0 for fewer than two values.
double spread(const std::vector<double>& values) {
    if (values.size() < 2)
        return 0;
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double variance = 0;
    for (double v : values)
        variance += (v - mean) * (v - mean);
    return std::sqrt(variance / static_cast<double>(values.size()));
}

// The window features of a run of frames; absent for a silent window.
std::optional<SoundFeatures::Vector> windowFeatures(const std::deque<Frame>& frames,
                                                    std::size_t first, std::size_t count,
                                                    std::size_t windowFrames) {
    using namespace SoundFeatures;
    double peak = -120;
    for (std::size_t i = first; i < first + count; ++i)
        peak = std::max(peak, frames[i].levelDb);
    if (peak < silenceFloorDb)
        return std::nullopt;
    const double loudFloor = std::max(silenceFloorDb, peak - loudRangeDb);

    Vector f{};
    double meanRms = 0;
    for (std::size_t i = first; i < first + count; ++i)
        meanRms += frames[i].rms;
    meanRms /= static_cast<double>(count);

    std::size_t loud = 0, voiced = 0, low = 0, pairs = 0, steady = 0;
    double flux = 0, flatness = 0, stability = 0;
    std::vector<double> centroids;
    std::vector<bool> isVoiced(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Frame& frame = frames[first + i];
        if (frame.rms < 0.5 * meanRms)
            ++low;
        const bool isLoud = frame.levelDb >= loudFloor;
        isVoiced[i] = isLoud && frame.voicing >= voicingThreshold;
        if (isLoud) {
            ++loud;
            flux += frame.flux;
            stability += frame.stability;
            flatness += frame.flatness;
            centroids.push_back(frame.centroid);
        }
        if (isVoiced[i]) {
            ++voiced;
            if (i > 0 && isVoiced[i - 1]) {
                ++pairs;
                const double step = std::abs(std::log2(frame.pitch / frames[first + i - 1].pitch));
                if (12 * step < 1.0 / 6)
                    ++steady;
            }
        }
    }
    // Voiced stretches: gaps of up to `bridgeFrames` unvoiced frames are bridged, and stretches
    // shorter than `minRunFrames` (flickering voicing in dense chords or noise) do not count.
    std::size_t runs = 0, runFrames = 0;
    for (std::size_t i = 0; i < count;) {
        if (!isVoiced[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1, last = i;
        while (end < count && end - last <= bridgeFrames + 1) {
            if (isVoiced[end])
                last = end;
            ++end;
        }
        const std::size_t length = last + 1 - i;
        if (length >= minRunFrames) {
            ++runs;
            runFrames += length;
        }
        i = last + 1;
    }
    const double loudCount = std::max<double>(static_cast<double>(loud), 1);
    f[voicedShare] = static_cast<double>(voiced) / loudCount;
    f[lowEnergyShare] = static_cast<double>(low) / static_cast<double>(count);
    f[voicedRunLength] = runs ? static_cast<double>(runFrames) / static_cast<double>(runs) /
                                    static_cast<double>(windowFrames)
                              : 0;
    f[steadyPitch] = pairs ? static_cast<double>(steady) / static_cast<double>(pairs) : 0;
    f[centroidSpread] = spread(centroids) / 2000;
    f[voicingOnsets] =
        static_cast<double>(runs) / (static_cast<double>(count) * frameHopSeconds) / 10;
    f[spectralFlux] = flux / loudCount;
    f[tonalStability] = stability / loudCount;
    f[spectralFlatness] = flatness / loudCount;

    // Syllable-rate modulation of the level envelope (in dB, floored at the loud floor).
    std::vector<double> envelope(count);
    double envelopeMean = 0;
    for (std::size_t i = 0; i < count; ++i) {
        envelope[i] = std::max(frames[first + i].levelDb, loudFloor);
        envelopeMean += envelope[i];
    }
    envelopeMean /= static_cast<double>(count);
    f[envelopeDepth] = spread(envelope) / 20;
    double band = 0, total = 0;
    const double seconds = static_cast<double>(count) * frameHopSeconds;
    for (std::size_t k = 1; k <= count / 2; ++k) {
        const double hz = static_cast<double>(k) / seconds;
        if (hz > 20)
            break;
        std::complex<double> bin(0);
        for (std::size_t i = 0; i < count; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / count);
            bin += (envelope[i] - envelopeMean) * hann *
                   std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * i) /
                                       static_cast<double>(count));
        }
        const double power = std::norm(bin);
        total += power;
        if (hz >= 2.5 && hz <= 8)
            band += power;
    }
    f[syllabicRate] = total > 0 ? band / total : 0;
    return f;
}

double logistic(const SoundFeatures::Vector& weights, double bias,
                const SoundFeatures::Vector& features) {
    double z = bias;
    for (std::size_t i = 0; i < features.size(); ++i)
        z += weights[i] * features[i];
    return 1 / (1 + std::exp(-z));
}

std::vector<SoundClassification> score(const std::optional<SoundFeatures::Vector>& features) {
    std::vector<SoundClassification> result;
    const auto& model = SoundFeatures::builtInModel();
    if (!features) {
        result = {{"speech", 0}, {"music", 0}, {"singing", 0}};
        return result;
    }
    const double voicing =
        std::clamp(((*features)[SoundFeatures::voicedShare] - model.speechVoicingLow) /
                       (model.speechVoicingHigh - model.speechVoicingLow),
                   0.0, 1.0);
    result = {{"speech", voicing * logistic(model.speechWeights, model.speechBias, *features)},
              {"music", logistic(model.musicWeights, model.musicBias, *features)},
              {"singing", logistic(model.singingWeights, model.singingBias, *features)}};
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.confidence > b.confidence; });
    return result;
}

// Frames and windows over one stream. `emit` receives the first frame index (stream-wide) and
// the frame count of each window together with its features.
class WindowStream {
public:
    using Emit = std::function<void(std::size_t firstFrame, std::size_t frames,
                                    const std::optional<SoundFeatures::Vector>&)>;

    WindowStream(double sampleRate, double windowDuration, double overlapFactor, Emit emit)
        : m_frames(sampleRate), m_emit(std::move(emit)) {
        m_windowFrames = static_cast<std::size_t>(std::lround(windowDuration / frameHopSeconds));
        m_windowHop = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::lround(m_windowFrames * (1 - overlapFactor))));
    }

    void push(std::span<const float> buffer, std::int64_t position) {
        if (position > m_end) {
            m_samples.insert(m_samples.end(), static_cast<std::size_t>(position - m_end), 0.f);
            m_end = position;
        }
        const std::int64_t skip = std::min<std::int64_t>(m_end - position, buffer.size());
        if (skip > 0)
            buffer = buffer.subspan(static_cast<std::size_t>(skip));
        m_samples.insert(m_samples.end(), buffer.begin(), buffer.end());
        m_end += static_cast<std::int64_t>(buffer.size());
        computeFrames(false);
        emitWindows();
    }

    void complete() {
        computeFrames(true);
        emitWindows();
        const std::size_t total = m_frameOffset + m_frameList.size();
        if (total == 0)
            return;
        if (!m_emitted) {
            emitAt(0, total);
        } else if (total > m_lastEnd &&
                   static_cast<double>(total - m_lastEnd) > tailShare * m_windowHop) {
            const std::size_t first = total > m_windowFrames ? total - m_windowFrames : 0;
            emitAt(first, total - first);
        }
    }

private:
    void computeFrames(bool flush) {
        const std::size_t length = m_frames.length();
        const std::size_t hop = m_frames.hop();
        while (m_samples.size() >= length || (flush && m_samples.size() > 0)) {
            if (m_samples.size() < length) {
                // The stream's last frames: heard with silence after the end.
                if (m_samples.size() <= length - hop && m_frameList.size() + m_frameOffset > 0)
                    break;
                m_samples.resize(length, 0.f);
            }
            m_frameList.push_back(m_frames.analyze(m_samples.data()));
            m_samples.erase(m_samples.begin(),
                            m_samples.begin() + static_cast<std::ptrdiff_t>(hop));
        }
    }

    void emitWindows() {
        while (m_nextWindow + m_windowFrames <= m_frameOffset + m_frameList.size()) {
            emitAt(m_nextWindow, m_windowFrames);
            m_nextWindow += m_windowHop;
            // Frames before the next window are no longer needed, except for the one hop that
            // a window ending the stream may reach back.
            while (m_frameOffset + m_windowHop < m_nextWindow && !m_frameList.empty()) {
                m_frameList.pop_front();
                ++m_frameOffset;
            }
        }
    }

    void emitAt(std::size_t first, std::size_t count) {
        if (first < m_frameOffset) // the tail window reaches back before the kept frames
            first = m_frameOffset, count = std::min(count, m_frameList.size());
        m_emit(first, count,
               windowFeatures(m_frameList, first - m_frameOffset, count, m_windowFrames));
        m_emitted = true;
        m_lastEnd = first + count;
    }

    FrameAnalyzer m_frames;
    Emit m_emit;
    std::size_t m_windowFrames = 0;
    std::size_t m_windowHop = 0;
    std::vector<float> m_samples; // not yet framed, starting at the next frame's first sample
    std::int64_t m_end = 0;       // stream position after the last pushed sample
    std::deque<Frame> m_frameList;
    std::size_t m_frameOffset = 0; // stream index of m_frameList.front()
    std::size_t m_nextWindow = 0;
    std::size_t m_lastEnd = 0;
    bool m_emitted = false;
};

class BuiltInClassifier final : public SoundClassifier {
public:
    BuiltInClassifier(const Options& options, ResultHandler handler)
        : m_stream(options.sampleRate, options.windowDuration, options.overlapFactor,
                   [this](std::size_t first, std::size_t frames,
                          const std::optional<SoundFeatures::Vector>& features) {
                       SoundWindowResult result;
                       result.start = static_cast<double>(first) * frameHopSeconds;
                       result.duration = static_cast<double>(frames) * frameHopSeconds;
                       result.classifications = score(features);
                       m_handler(result);
                   }),
          m_handler(std::move(handler)) {}

    void analyze(std::span<const float> buffer, std::int64_t framePosition) override {
        m_stream.push(buffer, framePosition);
    }
    void completeAnalysis() override { m_stream.complete(); }

private:
    WindowStream m_stream;
    ResultHandler m_handler;
};

void checkOptions(const SoundClassifier::Options& options) {
    if (!std::isfinite(options.sampleRate) || options.sampleRate < 8000)
        throw SoundClassifierError("The sound classifier needs a sample rate of 8 kHz or more.");
    if (!std::isfinite(options.windowDuration) || options.windowDuration < 0.2)
        throw SoundClassifierError("The sound classifier needs windows of 0.2 seconds or more.");
    if (!(options.overlapFactor >= 0 && options.overlapFactor < 1))
        throw SoundClassifierError("The sound classifier needs an overlap from 0 to below 1.");
}

} // namespace

std::unique_ptr<SoundClassifier> makeSoundClassifier(const SoundClassifier::Options& options,
                                                     SoundClassifier::ResultHandler handler) {
    checkOptions(options);
    return std::make_unique<BuiltInClassifier>(options, std::move(handler));
}

namespace SoundFeatures {

const Model& builtInModel() {
    // Fitted by tests/fixtures/speech/calibrate.py to the tuning clips of
    // tests/fixtures/speech/generate.py.
    static const Model model{
        // voiced, lowEnergy, syllabic, runLength, steadyPitch, flux, stability, flatness,
        // envelopeDepth, voicingOnsets, centroidSpread
        {4.518, 0.777, 0.171, 0.138, 1.546, -1.449, -8.896, -0.867, -0.958, 4.294, 1.948},
        -0.091,
        {-2.574, 1.204, 1.239, 0.727, 1.471, 0.829, 10.167, -0.068, 3.823, -1.824, 1.769},
        -8.263,
        {-1.102, -2.806, 3.448, -1.653, 3.335, -4.908, 7.203, -1.305, 0.250, 0.262, 0.948},
        -6.065,
        0.1,
        0.3,
    };
    return model;
}

std::vector<Vector> windows(std::span<const float> samples, double sampleRate) {
    checkOptions({sampleRate, 1.5, 0.5});
    std::vector<Vector> result;
    WindowStream stream(sampleRate, 1.5, 0.5,
                        [&](std::size_t, std::size_t, const std::optional<Vector>& features) {
                            if (features)
                                result.push_back(*features);
                        });
    for (std::size_t p = 0; p < samples.size(); p += 16000)
        stream.push(samples.subspan(p, std::min<std::size_t>(16000, samples.size() - p)),
                    static_cast<std::int64_t>(p));
    stream.complete();
    return result;
}

} // namespace SoundFeatures
} // namespace quorrel
