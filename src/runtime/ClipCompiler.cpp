/*
 * Turns a CLIP checkpoint folder into two compiled model folders, one for each tower.
 * compilePackage works out which targets are absent, parses the JSON configuration and validates
 * the whole checkpoint, and only then has writeTower produce each absent tower. The weights go
 * through writeWeights, which reads tensors, rearranges them and hands them in slot order to a
 * FileWriter. The tensor names and shapes are spelled out twice, in expectedTensors for checking
 * and in writeWeights for reading, so a change to one needs the same change in the other. A target
 * appears under its final name only after both of its files are finished, because the rename comes
 * last.
 */
#include "runtime/ClipCompiler.h"

#include "runtime/ClipConfig.h"
#include "runtime/ClipEncoder.h"
#include "runtime/Safetensors.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <utility>

namespace quorrel::ClipCompiler {

namespace {

using Shape = std::vector<std::int64_t>;
using Tower = ClipTowerConfig;

// Upper bound for one JSON file: 1,048,576 bytes, which is sixteen full read buffers. A file of
// exactly this size passes, one byte more is refused.
constexpr std::size_t maxConfigBytes = 1u << 20;

std::string readConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ModelFormatError("The model package lacks " + file.filename().string() + ".");
    }
    std::string text;
    char buffer[65536];
    // The last read usually fills only part of the buffer and sets the stream's fail state, so
    // gcount decides whether a tail is left to append. Without that test the end of nearly every
    // file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file stops being read at most one buffer past
        // the limit instead of being loaded whole.
        if (text.size() > maxConfigBytes) {
            throw ModelFormatError("The model file " + file.filename().string() + " is too long.");
        }
    }
    return text;
}

nlohmann::json parseConfig(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(readConfig(file));
    } catch (const nlohmann::json::exception&) {
        throw ModelFormatError("The model file " + file.filename().string() +
                               " is not valid JSON.");
    }
}

// Start of the tensor names inside a tower. The two projection matrices at the end of each tower
// stand outside it and are named without this prefix.
std::string prefix(const Tower& t) {
    return t.kind == Tower::Kind::image ? "vision_model." : "text_model.";
}

// For the image tower, layer 3 and "mlp.fc1.bias" this gives
// "vision_model.encoder.layers.3.mlp.fc1.bias".
std::string layerName(const Tower& t, int i, const std::string& rest) {
    return prefix(t) + "encoder.layers." + std::to_string(i) + "." + rest;
}

// Every tensor a tower reads from the checkpoint, with the shape it must have.
std::vector<std::pair<std::string, Shape>> expectedTensors(const Tower& t) {
    const std::int64_t d = t.hidden;
    const std::int64_t f = t.intermediate;
    std::vector<std::pair<std::string, Shape>> names;
    const std::string p = prefix(t);
    if (t.kind == Tower::Kind::image) {
        names.push_back({p + "embeddings.class_embedding", {d}});
        // A convolution kernel: one filter of channels x patch x patch for each hidden unit. With
        // 3 channels and patches of 32 that is 3072 weights a filter.
        names.push_back(
            {p + "embeddings.patch_embedding.weight", {d, t.channels, t.patchSize, t.patchSize}});
        names.push_back({p + "embeddings.position_embedding.weight", {t.tokens(), d}});
        // The spelling "pre_layrnorm" is the checkpoint's own key. Correcting it would make the
        // lookup miss the tensor.
        names.push_back({p + "pre_layrnorm.weight", {d}});
        names.push_back({p + "pre_layrnorm.bias", {d}});
    } else {
        names.push_back({p + "embeddings.token_embedding.weight", {t.vocabulary, d}});
        names.push_back({p + "embeddings.position_embedding.weight", {t.positions, d}});
    }
    for (int i = 0; i < t.layers; ++i) {
        for (const char* norm : {"layer_norm1", "layer_norm2"}) {
            names.push_back({layerName(t, i, std::string(norm) + ".weight"), {d}});
            names.push_back({layerName(t, i, std::string(norm) + ".bias"), {d}});
        }
        for (const char* proj : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
            names.push_back(
                {layerName(t, i, "self_attn." + std::string(proj) + ".weight"), {d, d}});
            names.push_back({layerName(t, i, "self_attn." + std::string(proj) + ".bias"), {d}});
        }
        // Linear weights are stored output x input, so fc1, which widens d to f, is {f, d} and
        // fc2, which narrows it again, is {d, f}.
        names.push_back({layerName(t, i, "mlp.fc1.weight"), {f, d}});
        names.push_back({layerName(t, i, "mlp.fc1.bias"), {f}});
        names.push_back({layerName(t, i, "mlp.fc2.weight"), {d, f}});
        names.push_back({layerName(t, i, "mlp.fc2.bias"), {d}});
    }
    const std::string final = t.kind == Tower::Kind::image ? "post_layernorm" : "final_layer_norm";
    names.push_back({p + final + ".weight", {d}});
    names.push_back({p + final + ".bias", {d}});
    names.push_back(
        {t.kind == Tower::Kind::image ? "visual_projection.weight" : "text_projection.weight",
         {t.projection, d}});
    return names;
}

// Checks the whole checkpoint before anything is written: every tensor either one that a tower
// reads, with its shape and a floating dtype, or one of the few that CLIP checkpoints carry
// beside them (index tables and the logit scale).
void validate(const Safetensors& file, const ClipConfig& config) {
    // Collects every accepted name; whatever the file holds beyond this set is rejected at the
    // end.
    std::set<std::string> known;
    for (const Tower* t : {&config.image, &config.text}) {
        for (const auto& [name, shape] : expectedTensors(*t)) {
            file.check(name, shape);
            known.insert(name);
        }
    }
    // These tables are optional and never written to the compiled model. They are checked when
    // present, and their names are accepted so that the final loop does not refuse them.
    const std::pair<std::string, Shape> indexTables[] = {
        {"vision_model.embeddings.position_ids", {1, config.image.tokens()}},
        {"text_model.embeddings.position_ids", {1, config.text.positions}},
    };
    for (const auto& [name, shape] : indexTables) {
        if (file.contains(name)) {
            file.expect(name, Safetensors::DType::i64, shape);
            known.insert(name);
        }
    }
    if (file.contains("logit_scale")) {
        // The empty shape stands for a scalar.
        file.check("logit_scale", {});
        known.insert("logit_scale");
    }
    // The reverse check: the loops above find tensors that are lacking or misshapen, this one
    // finds extra ones, such as those of a thirteenth layer when the configuration says twelve.
    for (const auto& [name, tensor] : file.tensors()) {
        if (!known.count(name)) {
            throw ModelFormatError("The model file " + file.file().filename().string() +
                                   " is damaged: tensor " + name +
                                   " is not part of a CLIP checkpoint of this configuration.");
        }
    }
}

// Expects m to hold rows * cols values in row order. For 2 rows and 3 columns, {1, 2, 3, 4, 5, 6}
// becomes {1, 4, 2, 5, 3, 6}: the 4 at row 1, column 0 moves from index 3 to 0 * 2 + 1 = 1.
std::vector<float> transposed(const std::vector<float>& m, std::size_t rows, std::size_t cols) {
    std::vector<float> out(m.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            out[c * rows + r] = m[r * cols + c];
        }
    }
    return out;
}

// A new file written from the start, synced before it counts as finished.
class FileWriter {
public:
    explicit FileWriter(const std::filesystem::path& file) : m_file(file) {
        // O_EXCL makes an existing file an error, so the writer never truncates or appends to one.
        m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            fail();
        }
    }
    ~FileWriter() {
        // Reached with an open descriptor only when finish was not called, for example while an
        // exception unwinds. The file is then closed without a sync, as it is about to be
        // discarded.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(const void* data, std::size_t size) {
        const char* bytes = static_cast<const char*>(data);
        // One call may accept fewer bytes than asked for, so the loop goes on from where it
        // stopped. A signal that interrupts the call before anything is written just repeats it.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, bytes, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fail();
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
            m_written += static_cast<std::size_t>(n);
        }
    }
    // Zeros up to the given length.
    void pad(std::size_t toBytes) {
        static const char zeros[256] = {};
        // Padding from 600 to 1000 bytes writes 256 zeros and then 144. When the file is already
        // at or past the given length nothing happens, so padding never moves backwards.
        while (m_written < toBytes) {
            write(zeros, std::min(toBytes - m_written, sizeof zeros));
        }
    }
    void finish() {
        // The member is cleared first, so the destructor cannot close the same descriptor again if
        // a step below throws. Nothing can be written after this call.
        const int fd = std::exchange(m_fd, -1);
        if (::fsync(fd) != 0) {
            ::close(fd);
            fail();
        }
        // A close can still report a failed write on some file systems, so its result counts as
        // well.
        if (::close(fd) != 0) {
            fail();
        }
    }

private:
    [[noreturn]] void fail() const {
        throw ModelWriteError("The compiled model file " + m_file.string() +
                              " could not be written: " + std::strerror(errno) + ".");
    }
    std::filesystem::path m_file;
    int m_fd = -1;
    // Bytes written so far, which is the file position that pad measures from.
    std::size_t m_written = 0;
};

// Writes one tower's weights in ClipTowerConfig::layout order, converted to f32: linear
// weights transposed to input x output, the query, key and value projections joined into one
// matrix with the attention scale folded into the query.
void writeWeights(const Safetensors& file, const Tower& t, FileWriter& out) {
    const std::size_t d = t.hidden;
    const std::size_t f = t.intermediate;
    const std::string p = prefix(t);
    const auto slots = t.layout();
    std::size_t next = 0;
    // Slots are matched to values by call order alone, so the calls below must follow the layout
    // exactly. The size check catches many slips but not a swap of equal sizes, such as a norm's
    // weight and bias, which both hold d floats.
    const auto put = [&](const std::vector<float>& values) {
        const auto& slot = slots.at(next++);
        if (values.size() != slot.count) {
            throw ModelFormatError("The weights of " + slot.name + " have the wrong size.");
        }
        // Slot offsets count floats, the writer counts bytes. Any gap between the end of one slot
        // and the start of the next is filled with zeros.
        out.pad(slot.offset * sizeof(float));
        out.write(values.data(), values.size() * sizeof(float));
    };
    const auto read = [&](const std::string& name, const Shape& shape) {
        std::vector<float> values;
        file.readFloats(name, shape, values);
        return values;
    };
    // Takes the sizes in the checkpoint's order, output first, and returns the matrix with one row
    // for each input.
    const auto linear = [&](const std::string& name, std::size_t outSize, std::size_t inSize) {
        return transposed(
            read(name, {static_cast<std::int64_t>(outSize), static_cast<std::int64_t>(inSize)}),
            outSize, inSize);
    };
    const std::int64_t di = t.hidden;

    if (t.kind == Tower::Kind::image) {
        // Each filter is flattened to k values, so the patch embedding becomes a plain linear
        // layer from k inputs to d outputs and is transposed like the others.
        const std::size_t k = static_cast<std::size_t>(t.channels) * t.patchSize * t.patchSize;
        put(transposed(read(p + "embeddings.patch_embedding.weight",
                            {di, t.channels, t.patchSize, t.patchSize}),
                       d, k));
        put(read(p + "embeddings.class_embedding", {di}));
        put(read(p + "embeddings.position_embedding.weight", {t.tokens(), di}));
        put(read(p + "pre_layrnorm.weight", {di}));
        put(read(p + "pre_layrnorm.bias", {di}));
    } else {
        put(read(p + "embeddings.token_embedding.weight", {t.vocabulary, di}));
        put(read(p + "embeddings.position_embedding.weight", {t.positions, di}));
    }
    // Attention divides the product of query and key by the square root of the head size. Scaling
    // the query beforehand gives the same product: a head size of 64 gives a factor of 0.125.
    const float scale = 1.0f / std::sqrt(static_cast<float>(t.headSize()));
    for (int i = 0; i < t.layers; ++i) {
        const auto name = [&](const std::string& rest) {
            return layerName(t, i, rest);
        };
        put(read(name("layer_norm1.weight"), {di}));
        put(read(name("layer_norm1.bias"), {di}));
        // One row for each of the d inputs, holding d query, d key and d value weights side by
        // side. With d = 4, the value weight (part 2) at row 1, column 3 lands at 1 * 12 + 2 * 4 +
        // 3 = 23.
        std::vector<float> qkv(d * 3 * d);
        std::vector<float> qkvBias(3 * d);
        int part = 0;
        for (const char* proj : {"q_proj", "k_proj", "v_proj"}) {
            // Only the first projection, the query, is scaled. Scaling the key as well would apply
            // the factor twice.
            const float factor = part == 0 ? scale : 1.0f;
            const auto w = linear(name("self_attn." + std::string(proj) + ".weight"), d, d);
            const auto b = read(name("self_attn." + std::string(proj) + ".bias"), {di});
            for (std::size_t r = 0; r < d; ++r) {
                for (std::size_t c = 0; c < d; ++c) {
                    qkv[r * 3 * d + part * d + c] = w[r * d + c] * factor;
                }
                // Here r counts outputs, not inputs; one loop serves both because the projections
                // are square. The query's bias takes the factor too, since it is part of the query
                // that enters the product.
                qkvBias[part * d + r] = b[r] * factor;
            }
            ++part;
        }
        put(qkv);
        put(qkvBias);
        put(linear(name("self_attn.out_proj.weight"), d, d));
        put(read(name("self_attn.out_proj.bias"), {di}));
        put(read(name("layer_norm2.weight"), {di}));
        put(read(name("layer_norm2.bias"), {di}));
        put(linear(name("mlp.fc1.weight"), f, d));
        put(read(name("mlp.fc1.bias"), {t.intermediate}));
        put(linear(name("mlp.fc2.weight"), d, f));
        put(read(name("mlp.fc2.bias"), {di}));
    }
    const std::string final = t.kind == Tower::Kind::image ? "post_layernorm" : "final_layer_norm";
    put(read(p + final + ".weight", {di}));
    put(read(p + final + ".bias", {di}));
    put(linear(t.kind == Tower::Kind::image ? "visual_projection.weight" : "text_projection.weight",
               t.projection, d));
    // Extends the file to the tower's full length when the last slot ends before it.
    out.pad(t.weightCount() * sizeof(float));
}

// Errors are swallowed because this runs during cleanup, where a second failure must not replace
// the one being reported.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Writes one compiled tower into a fresh temporary folder beside the target and renames it into
// place without replacing anything. False when the target appeared meanwhile.
bool writeTower(const Safetensors& file, const Tower& tower, const std::filesystem::path& target) {
    // The temporary folder shares the target's parent so that the rename stays within one
    // directory. For "clip-image.mlmodelc" the pattern is ".clip-image.mlmodelc.XXXXXX", and
    // mkdtemp overwrites the six X in the string itself, so the path is taken from it afterwards.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw ModelWriteError("The compiled model " + target.string() +
                              " could not be written: " + std::strerror(errno) + ".");
    }
    const std::filesystem::path temporary = pattern;
    try {
        {
            FileWriter weights(temporary / ClipEncoder::weightsFile);
            writeWeights(file, tower, weights);
            weights.finish();
        }
        const nlohmann::json description = {{"format", ClipEncoder::formatName},
                                            {"version", ClipEncoder::formatVersion},
                                            {"tower", tower.toJson()}};
        const std::string text = description.dump(2) + "\n";
        FileWriter json(temporary / ClipEncoder::descriptionFile);
        json.write(text.data(), text.size());
        json.finish();
        // The check for an existing target and the move are one step in the kernel, so nothing can
        // slip in between as it could with a separate exists test.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
            0) {
            // Another compile got there first: its result stays, this one is thrown away, and that
            // is not an error.
            if (errno == EEXIST || errno == ENOTEMPTY) {
                removeQuietly(temporary);
                return false;
            }
            throw ModelWriteError("The compiled model " + target.string() +
                                  " could not be moved into place: " + std::strerror(errno) + ".");
        }
    } catch (...) {
        // Covers every failure after the folder was made, including a checkpoint tensor that
        // cannot be read, so no half-written folder is left under the temporary name.
        removeQuietly(temporary);
        throw;
    }
    return true;
}

} // namespace

std::array<std::filesystem::path, 2> targets(const std::filesystem::path& package,
                                             const std::filesystem::path& outputDir) {
    // Only the last extension is dropped: "vit.b.mlpackage" gives "vit.b-image.mlmodelc" and
    // "vit.b-text.mlmodelc".
    const std::string base = package.stem().string();
    return {outputDir / (base + "-image.mlmodelc"), outputDir / (base + "-text.mlmodelc")};
}

std::vector<std::filesystem::path> compilePackage(const std::filesystem::path& package,
                                                  const std::filesystem::path& outputDir) {
    const auto paths = targets(package, outputDir);
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present. That agrees with
    // the rename, which would refuse to replace it too.
    const bool imageMissing = !std::filesystem::exists(std::filesystem::symlink_status(paths[0]));
    const bool textMissing = !std::filesystem::exists(std::filesystem::symlink_status(paths[1]));
    // Returns before the package is opened, so a package with both targets in place costs two
    // status calls and its checkpoint is not checked again.
    if (!imageMissing && !textMissing) {
        return {};
    }
    const nlohmann::json config = parseConfig(package / "config.json");
    std::optional<nlohmann::json> preprocessor;
    if (std::filesystem::exists(package / "preprocessor_config.json", error)) {
        preprocessor = parseConfig(package / "preprocessor_config.json");
    }
    // A null pointer tells the configuration reader that the package has no preprocessor file.
    const ClipConfig clip =
        ClipConfig::fromHuggingFace(config, preprocessor ? &*preprocessor : nullptr);
    const Safetensors file(package / "model.safetensors");
    // Must come before the first writeTower: both towers are checked even when only one is to be
    // written, so a bad checkpoint leaves no target behind.
    validate(file, clip);

    std::vector<std::filesystem::path> written;
    // A target is listed only if this call put it there, not if another compile won the race. If
    // the text tower fails after the image tower was written, the image target stays and the next
    // call compiles only the text one.
    if (imageMissing && writeTower(file, clip.image, paths[0])) {
        written.push_back(paths[0]);
    }
    if (textMissing && writeTower(file, clip.text, paths[1])) {
        written.push_back(paths[1]);
    }
    return written;
}

} // namespace quorrel::ClipCompiler
