/*
 * Loads one compiled CLIP tower and turns a picture or a list of token ids into one embedding. The
 * constructor reads the description, maps the weight file and packs the large matrices; biases,
 * norms and embedding tables stay plain pointers into the mapping, which therefore has to last as
 * long as the encoder. predict checks the input, then encodePixels or encodeIds builds the rows,
 * sends them through runLayer once per layer and projects a single pooled row. Products with
 * packed weights add to their target, so the target must hold the bias, the residual or zeros
 * beforehand.
 */
#include "runtime/ClipEncoder.h"

#include "runtime/ClipKernels.h"
#include "runtime/ClipThreads.h"
#include "runtime/Safetensors.h"

#include <cblas.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace quorrel {

namespace {

// Puts just the folder's last path component into the message, not the full path.
[[noreturn]] void damaged(const std::filesystem::path& folder, const std::string& what) {
    throw ModelFormatError("The compiled model " + folder.filename().string() +
                           " is damaged: " + what + ".");
}

std::string readCapped(const std::filesystem::path& file, std::size_t cap,
                       const std::filesystem::path& folder) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        damaged(folder, "its " + file.filename().string() + " cannot be read");
    }
    std::string text;
    char buffer[65536];
    // The last, short read sets the fail state but still delivers bytes, hence the gcount test. A
    // file of 70000 bytes gives 65536, then 4464 from a failed read, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so the text exceeds the cap by no more than one buffer before
        // the load is refused.
        if (text.size() > cap) {
            damaged(folder, "its " + file.filename().string() + " is too long");
        }
    }
    return text;
}

// C = A * B (+ C when accumulate), all row-major.
void gemm(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c, int ldc,
          bool accumulate, bool transposeB = false) {
    // With a factor of zero BLAS does not read the old contents of c, so stale scratch memory is a
    // valid target. The separate strides let callers pass column slices of wider matrices.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans, m, n, k, 1.0f,
                a, lda, b, ldb, accumulate ? 1.0f : 0.0f, c, ldc);
}

void activate(ClipTowerConfig::Activation activation, float* values, std::size_t n) {
    if (activation == ClipTowerConfig::Activation::gelu) {
        ClipKernels::gelu(values, n);
    } else {
        ClipKernels::quickGelu(values, n);
    }
}

// C += A * B with a packed weight matrix B: its panels shared out over the threads in one run of
// whole panels each, cut between the kernel's groups of panels (more, smaller runs measured no
// faster on a busy machine). With `activation`, each slice applies it to its own results while
// they are still in cache.
void weightGemm(int m, const float* a, int lda, const PackedMatrix& b, float* c, int ldc,
                const ClipTowerConfig::Activation* activation = nullptr) {
    const int group = PackedMatrix::panelsPerCall(ClipKernels::active());
    // Rounds up so that a last, incomplete group still counts as a unit of work.
    const int units = (b.panels() + group - 1) / group;
    const int threads = ClipThreads::share();
    // No more parts than units, so no thread is woken for an empty slice.
    const int parts = threads == 1 ? 1 : std::min(units, threads);
    ClipThreads::run(parts, [&](int part) {
        // Consecutive parts meet exactly, because one's end formula is the next one's begin. With
        // 10 panels in groups of 4 there are 3 units; two parts then take panels 0 to 4 and 4 to
        // 10, the last end being cut from 12. The slices cover separate columns of c, so the
        // threads need no lock.
        const int begin = units * part / parts * group;
        const int end = std::min(b.panels(), units * (part + 1) / parts * group);
        if (end <= begin) {
            return;
        }
        b.multiplyAdd(m, a, lda, c, ldc, begin, end);
        // This must follow the multiplication: the function is not linear, so it has to see the
        // finished sum, bias included.
        if (activation) {
            const int first = begin * PackedMatrix::panelWidth;
            // The last panel may be wider than the columns left in the matrix; without the limit
            // the activation would run past the end of the row.
            const int last = std::min(b.columns(), end * PackedMatrix::panelWidth);
            for (int r = 0; r < m; ++r) {
                activate(*activation, c + static_cast<std::size_t>(r) * ldc + first, last - first);
            }
        }
    });
}

} // namespace

int setModelThreads(int threads) {
    return ClipThreads::setCount(threads);
}

int modelThreads() {
    return ClipThreads::count();
}

std::shared_ptr<const CompiledModel> CompiledModel::load(const std::filesystem::path& folder) {
    ClipThreads::count();
    return std::make_shared<const ClipEncoder>(folder);
}

// The weights of one layer. The raw pointers refer to the mapped file and own nothing, while the
// packed matrices are separate copies. The constructor fills this by position, and neighbours
// share types, so a changed member order would still compile and mix up weights.
struct ClipEncoder::Layer {
    const float* norm1Weight;
    const float* norm1Bias;
    PackedMatrix qkvWeight;
    const float* qkvBias;
    PackedMatrix outWeight;
    const float* outBias;
    const float* norm2Weight;
    const float* norm2Bias;
    PackedMatrix fc1Weight;
    const float* fc1Bias;
    PackedMatrix fc2Weight;
    const float* fc2Bias;
};

ClipEncoder::ClipEncoder(const std::filesystem::path& folder) {
    const std::string text = readCapped(folder / descriptionFile, maxDescriptionBytes, folder);
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        damaged(folder, std::string("its ") + descriptionFile + " is not valid JSON");
    }
    // The object test comes first because value() throws on any other JSON type. Requiring the
    // tower key here also keeps the lookup below from inserting a null.
    if (!description.is_object() || description.value("format", "") != formatName ||
        !description.contains("version") || description["version"] != formatVersion ||
        !description.contains("tower")) {
        damaged(folder, std::string("its ") + descriptionFile + " does not describe a " +
                            formatName + " of version " + std::to_string(formatVersion));
    }
    m_config = ClipTowerConfig::fromJson(description["tower"]);
    // The slots and the mapping must both be in place before the first call of slot or pack.
    m_slots = m_config.layout();

    const std::filesystem::path weights = folder / weightsFile;
    const int fd = ::open(weights.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        damaged(folder, std::string("its ") + weightsFile + " cannot be opened (" +
                            std::strerror(errno) + ")");
    }
    struct stat st {};
    const std::size_t expected = m_config.weightCount() * sizeof(float);
    // An exact size match is what lets slot return pointers without bounds checks: every offset
    // from layout then lies inside the mapping.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) != expected) {
        ::close(fd);
        damaged(folder, std::string("its ") + weightsFile + " does not hold the expected " +
                            std::to_string(expected) + " bytes");
    }
    // The mapping stays valid after the descriptor is closed. Being shared and read-only, its
    // pages can serve several processes at once.
    void* map = ::mmap(nullptr, expected, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        damaged(folder, std::string("its ") + weightsFile + " cannot be mapped (" +
                            std::strerror(errno) + ")");
    }
    m_weights = static_cast<const float*>(map);
    m_mappedBytes = expected;

    for (int i = 0; i < m_config.layers; ++i) {
        const std::string p = "layer" + std::to_string(i) + ".";
        const int d = m_config.hidden;
        const int ff = m_config.intermediate;
        // The order follows the members of Layer. pack takes the input size before the output
        // size, so fc1 is d by ff and fc2 is ff by d.
        m_layers.push_back(
            {slot(p + "norm1.weight"), slot(p + "norm1.bias"), pack(p + "qkv.weight", d, 3 * d),
             slot(p + "qkv.bias"), pack(p + "out.weight", d, d), slot(p + "out.bias"),
             slot(p + "norm2.weight"), slot(p + "norm2.bias"), pack(p + "fc1.weight", d, ff),
             slot(p + "fc1.bias"), pack(p + "fc2.weight", ff, d), slot(p + "fc2.bias")});
    }
    if (m_config.kind == ClipTowerConfig::Kind::image) {
        m_patch = pack("patch", m_config.channels * m_config.patchSize * m_config.patchSize,
                       m_config.hidden);
    }
    m_projection = pack("projection", m_config.hidden, m_config.projection);
    // Counts the packed copies alone, as the mapped pages are backed by the file. For a text tower
    // m_patch is still the default matrix.
    std::size_t packed = m_patch.bytes() + m_projection.bytes();
    for (const Layer& layer : m_layers) {
        packed += layer.qkvWeight.bytes() + layer.outWeight.bytes() + layer.fc1Weight.bytes() +
                  layer.fc2Weight.bytes();
    }
    // The reservation is kept in a member, so it is held for as long as the encoder exists.
    m_resident.emplace(MemoryBudget::pictures().reserve(static_cast<std::int64_t>(packed)));

    // predict finds its input and names its output by these descriptions, and takes the expected
    // picture size from them.
    FeatureDescription input;
    FeatureDescription output;
    output.type = FeatureType::multiArray;
    output.arrayType = ArrayType::float32;
    output.shape = {1, m_config.projection};
    if (m_config.kind == ClipTowerConfig::Kind::image) {
        input.name = "image";
        input.type = FeatureType::image;
        input.pixelsWide = m_config.imageSize;
        input.pixelsHigh = m_config.imageSize;
        output.name = "image_embeds";
    } else {
        input.name = "input_ids";
        input.type = FeatureType::multiArray;
        input.arrayType = ArrayType::int32;
        input.shape = {1, m_config.positions};
        output.name = "text_embeds";
    }
    m_inputs.push_back(input);
    m_outputs.push_back(output);
}

ClipEncoder::~ClipEncoder() {
    if (m_weights) {
        ::munmap(const_cast<float*>(m_weights), m_mappedBytes);
    }
}

// A linear search by name, so the encoders call it outside their loops over rows. Asking for a
// block of the other kind of tower, such as "token" in an image tower, throws.
const float* ClipEncoder::slot(const std::string& name) const {
    for (const auto& s : m_slots) {
        if (s.name == name) {
            return m_weights + s.offset;
        }
    }
    throw ModelFormatError("The compiled model has no weights named " + name + ".");
}

PackedMatrix ClipEncoder::pack(const std::string& name, int k, int n) const {
    const float* weights = slot(name);
    // The second n is the row stride: the k rows lie in the file without gaps.
    PackedMatrix packed(weights, k, n, n);
    // The mapped copy is not read again: give its whole pages back (they come back from the
    // file should anything touch them).
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(weights);
    const std::uintptr_t end = begin + static_cast<std::uintptr_t>(k) * n * sizeof(float);
    // Rounds the start up and the end down, because madvise needs a page-aligned start and the
    // edge pages may hold neighbouring blocks. With pages of 4096, a block from 4160 to 20000
    // gives 8192 to 16384, two pages.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    // A small block may contain no whole page; the unsigned difference would then be zero or wrap
    // around.
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
    return packed;
}

// Updates x in place by one pre-norm transformer layer: attention on the normalised rows is added
// to x, then the MLP on the newly normalised rows. A negative onlyRow computes every row;
// otherwise just that row of x is brought up to date and the others keep the previous layer's
// values.
void ClipEncoder::runLayer(const Layer& layer, float* x, int rows, bool causal, int onlyRow,
                           float* scratch) const {
    const int d = m_config.hidden;
    const int d3 = 3 * d;
    const int hd = m_config.headSize();
    const int ff = m_config.intermediate;
    const float eps = m_config.layerNormEps;
    // The five areas need rows * (5 * d + ff + rows * heads) floats, the sum both callers
    // allocate. For 50 rows, d 768, ff 3072 and 12 heads that is 50 * 7512 = 375600. A new area
    // here means a larger buffer in both.
    float* h = scratch;         // rows x d
    float* qkv = h + rows * d;  // rows x 3d
    float* a = qkv + rows * d3; // rows x d
    float* f = a + rows * d;    // rows x ff
    float* s = f + rows * ff;   // heads x rows x rows

    for (int r = 0; r < rows; ++r) {
        ClipKernels::layerNorm(x + r * d, h + r * d, d, layer.norm1Weight, layer.norm1Bias, eps);
    }
    // The bias goes in first and the product is added on top, which also clears what the previous
    // layer left behind.
    ClipKernels::fillRows(qkv, rows, d3, d3, layer.qkvBias);
    weightGemm(rows, h, d, layer.qkvWeight, qkv, d3);

    if (onlyRow < 0) {
        // The heads side by side, each with its own scores.
        ClipThreads::run(m_config.heads, [&](int head) {
            // Query, key and value share a row of 3 * d floats, so the stride is d3 for each. With
            // d 768 and head size 64, head 2 starts at columns 128, 896 and 1664.
            const float* q = qkv + head * hd;
            const float* k = qkv + d + head * hd;
            const float* v = qkv + 2 * d + head * hd;
            // Heads run in parallel, so each writes to its own block of scores and its own hd
            // columns of a.
            float* scores = s + static_cast<std::size_t>(head) * rows * rows;
            gemm(rows, rows, hd, q, d3, k, d3, scores, rows, false, true);
            for (int i = 0; i < rows; ++i) {
                float* row = scores + i * rows;
                // In a causal tower row i may attend to positions 0 to i. For i = 2 of 5 rows,
                // softmax covers three scores and the last two are set to zero, so the full-width
                // product below ignores later positions.
                const int length = causal ? i + 1 : rows;
                ClipKernels::softmax(row, length);
                std::fill(row + length, row + rows, 0.0f);
            }
            gemm(rows, hd, rows, scores, rows, v, d3, a + head * hd, d, false);
        });
        for (int r = 0; r < rows; ++r) {
            // Adding the bias and then the product straight into x is the residual connection; no
            // separate sum follows.
            ClipKernels::add(x + r * d, layer.outBias, d);
        }
        weightGemm(rows, a, d, layer.outWeight, x, d);
        for (int r = 0; r < rows; ++r) {
            // The norm must read x before the fc2 bias is added on the next line. Swapped, the
            // bias would leak into the MLP's input.
            ClipKernels::layerNorm(x + r * d, h + r * d, d, layer.norm2Weight, layer.norm2Bias,
                                   eps);
            ClipKernels::add(x + r * d, layer.fc2Bias, d);
        }
        // The activation is applied to bias plus product, so the bias has to be in f before the
        // multiplication.
        ClipKernels::fillRows(f, rows, ff, ff, layer.fc1Bias);
        weightGemm(rows, h, d, layer.fc1Weight, f, ff, &m_config.activation);
        weightGemm(rows, f, ff, layer.fc2Weight, x, d);
        return;
    }

    // Only one row's result is needed after this layer: every row's keys and values, but the
    // attention, projection and MLP of that row alone.
    const int length = causal ? onlyRow + 1 : rows;
    float* xr = x + onlyRow * d;
    // These heads run one after another and can share the start of s, which needs just length
    // scores. Positions behind length are left out of the products, so nothing has to be zeroed.
    for (int head = 0; head < m_config.heads; ++head) {
        const float* q = qkv + onlyRow * d3 + head * hd;
        const float* k = qkv + d + head * hd;
        const float* v = qkv + 2 * d + head * hd;
        gemm(1, length, hd, q, d3, k, d3, s, length, false, true);
        ClipKernels::softmax(s, length);
        gemm(1, hd, length, s, length, v, d3, a + head * hd, d, false);
    }
    ClipKernels::add(xr, layer.outBias, d);
    weightGemm(1, a, d, layer.outWeight, xr, d);
    ClipKernels::layerNorm(xr, h, d, layer.norm2Weight, layer.norm2Bias, eps);
    std::memcpy(f, layer.fc1Bias, ff * sizeof(float));
    weightGemm(1, h, d, layer.fc1Weight, f, ff, &m_config.activation);
    // Again after the norm has read the row, for the same reason as in the full path.
    ClipKernels::add(xr, layer.fc2Bias, d);
    weightGemm(1, f, ff, layer.fc2Weight, xr, d);
}

// Expects normalised floats, one whole plane per channel. The class token in row 0 gathers the
// result, and the patches follow from row 1.
std::vector<float> ClipEncoder::encodePixels(const float* pixels) const {
    const ClipTowerConfig& c = m_config;
    const int d = c.hidden;
    const int p = c.patchSize;
    const int side = c.imageSize / p;
    const int patches = side * side;
    const int rows = patches + 1;
    const int patchLength = c.channels * p * p;

    // One allocation holds the token rows, the flattened patches and the scratch areas of
    // runLayer, in that order.
    std::vector<float> buffer(
        static_cast<std::size_t>(rows) * d + static_cast<std::size_t>(patches) * patchLength +
        static_cast<std::size_t>(rows) * (5 * d + c.intermediate + rows * c.heads));
    float* x = buffer.data();
    float* columns = x + rows * d;
    float* scratch = columns + patches * patchLength;

    // Each patch as one row, in the order (channel, row, column) of the convolution's kernel.
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            float* out = columns + (py * side + px) * patchLength;
            for (int ch = 0; ch < c.channels; ++ch) {
                for (int ky = 0; ky < p; ++ky) {
                    // Skips whole planes, then picture rows, then columns. With size 224 and patch
                    // 32, channel 1, patch row 2, kernel row 3 and patch column 4 start at (224 +
                    // 64 + 3) * 224 + 128 = 65312.
                    const float* in =
                        pixels +
                        (static_cast<std::size_t>(ch) * c.imageSize + py * p + ky) * c.imageSize +
                        px * p;
                    std::memcpy(out, in, p * sizeof(float));
                    out += p;
                }
            }
        }
    }
    const float* position = slot("position");
    // x starts as the position table, then the class vector is added to row 0 and the patch
    // embeddings to the rows after it. The copy must come first, or it would overwrite them.
    std::memcpy(x, position, static_cast<std::size_t>(rows) * d * sizeof(float));
    ClipKernels::add(x, slot("class"), d);
    weightGemm(patches, columns, patchLength, m_patch, x + d, d);
    const float* preWeight = slot("pre.weight");
    const float* preBias = slot("pre.bias");
    for (int r = 0; r < rows; ++r) {
        ClipKernels::layerNorm(x + r * d, x + r * d, d, preWeight, preBias, c.layerNormEps);
    }
    for (int i = 0; i < c.layers; ++i) {
        // The last layer computes row 0 alone, since the pooling below reads nothing else.
        runLayer(m_layers[i], x, rows, false, i + 1 == c.layers ? 0 : -1, scratch);
    }
    std::vector<float> pooled(d);
    ClipKernels::layerNorm(x, pooled.data(), d, slot("final.weight"), slot("final.bias"),
                           c.layerNormEps);
    // Zeros are needed because weightGemm adds to its target. The embedding is returned as
    // projected, without scaling to unit length.
    std::vector<float> out(c.projection, 0.0f);
    weightGemm(1, pooled.data(), d, m_projection, out.data(), c.projection);
    return out;
}

// Equal highest ids resolve to the first one, so with endToken 2 the ids 5, 9, 9 give position 1.
// When another endToken does not occur, the result is 0.
int ClipEncoder::pooledPosition(const std::int32_t* ids, int count, std::int64_t endToken) {
    if (endToken == 2) {
        return static_cast<int>(std::max_element(ids, ids + count) - ids);
    }
    for (int i = 0; i < count; ++i) {
        if (ids[i] == endToken) {
            return i;
        }
    }
    return 0;
}

std::vector<float> ClipEncoder::encodeIds(const std::int32_t* ids) const {
    const ClipTowerConfig& c = m_config;
    const int d = c.hidden;
    // Rows behind the pooled position are dropped: under causal attention they cannot influence
    // it. If it is 6 in a context of 77, just 7 rows are computed.
    const int rows = pooledPosition(ids, c.positions, c.endToken) + 1;
    std::vector<float> buffer(static_cast<std::size_t>(rows) * d +
                              static_cast<std::size_t>(rows) *
                                  (5 * d + c.intermediate + rows * c.heads));
    float* x = buffer.data();
    float* scratch = x + rows * d;
    const float* token = slot("token");
    std::memcpy(x, slot("position"), static_cast<std::size_t>(rows) * d * sizeof(float));
    for (int r = 0; r < rows; ++r) {
        // The id indexes the token table unchecked, so predict has to verify the range first.
        ClipKernels::add(x + r * d, token + static_cast<std::size_t>(ids[r]) * d, d);
    }
    for (int i = 0; i < c.layers; ++i) {
        // The pooled row is the last one kept, so the final layer needs to finish that row alone.
        runLayer(m_layers[i], x, rows, true, i + 1 == c.layers ? rows - 1 : -1, scratch);
    }
    std::vector<float> pooled(d);
    ClipKernels::layerNorm(x + (rows - 1) * d, pooled.data(), d, slot("final.weight"),
                           slot("final.bias"), c.layerNormEps);
    std::vector<float> out(c.projection, 0.0f);
    weightGemm(1, pooled.data(), d, m_projection, out.data(), c.projection);
    return out;
}

FeatureMap ClipEncoder::predict(const FeatureMap& inputs) const {
    // A named object, so it lives until predict returns and spans the threaded work below.
    const ClipThreads::Pass pass;
    const FeatureDescription& input = m_inputs.front();
    const auto it = inputs.find(input.name);
    if (it == inputs.end()) {
        throw ModelInputError("The model input " + input.name + " is missing.");
    }
    MultiArray result;
    result.type = ArrayType::float32;
    result.shape = {1, m_config.projection};
    if (m_config.kind == ClipTowerConfig::Kind::image) {
        // get_if gives null when the value holds another type, so a wrong type and a wrong size
        // end in the same error. The pixel count is checked as well because the loop below indexes
        // by the configured size.
        const auto* picture = std::get_if<RgbaImage>(&it->second);
        if (!picture || picture->width != input.pixelsWide || picture->height != input.pixelsHigh ||
            picture->pixels.size() !=
                static_cast<std::size_t>(picture->width) * picture->height * 4) {
            throw ModelInputError("The model input image must be a picture of " +
                                  std::to_string(input.pixelsWide) + " x " +
                                  std::to_string(input.pixelsHigh) + " pixels.");
        }
        const int size = m_config.imageSize;
        const std::size_t plane = static_cast<std::size_t>(size) * size;
        std::vector<float> pixels(3 * plane);
        float scale[3];
        float shift[3];
        for (int ch = 0; ch < 3; ++ch) {
            // Folds (v / 255 - mean) / deviation into one multiplication and one addition. With
            // mean 0.5 and deviation 0.25 the shift is -2, so a byte of 0 becomes -2 and 255
            // becomes 2.
            scale[ch] = 1.0f / (255.0f * m_config.deviation[ch]);
            shift[ch] = -m_config.mean[ch] / m_config.deviation[ch];
        }
        for (std::size_t i = 0; i < plane; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                // Turns interleaved RGBA into three separate planes; the fourth byte of each pixel
                // is not read.
                pixels[ch * plane + i] = picture->pixels[i * 4 + ch] * scale[ch] + shift[ch];
            }
        }
        result.floats = encodePixels(pixels.data());
    } else {
        const auto* array = std::get_if<MultiArray>(&it->second);
        // Checks the number of values and not the array's shape. pooledPosition reads that many
        // ids.
        if (!array || array->type != ArrayType::int32 ||
            array->ints.size() != static_cast<std::size_t>(m_config.positions)) {
            throw ModelInputError("The model input input_ids must hold " +
                                  std::to_string(m_config.positions) + " 32-bit integers.");
        }
        // Covers the whole context, so a bad id is refused even behind the pooled position, where
        // it would not be used.
        for (const std::int32_t id : array->ints) {
            if (id < 0 || id >= m_config.vocabulary) {
                throw ModelInputError("The token id " + std::to_string(id) +
                                      " is outside the vocabulary.");
            }
        }
        result.floats = encodeIds(array->ints.data());
    }
    FeatureMap out;
    out.emplace(m_outputs.front().name, std::move(result));
    return out;
}

} // namespace quorrel
