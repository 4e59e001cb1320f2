#pragma once

#include "platform/Error.h"
#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quorrel {

// The on-device model runtime: loads a compiled model folder (extension "mlmodelc") and runs
// it on the CPU. A model describes its named inputs and outputs; a prediction takes and gives
// named feature values. A compiled model is data only (a description and mapped weights),
// never code.

enum class FeatureType { image, multiArray };
enum class ArrayType { int32, float32 };

struct FeatureDescription {
    std::string name;
    FeatureType type = FeatureType::multiArray;
    // Images: the pixel size the input requires.
    int pixelsWide = 0;
    int pixelsHigh = 0;
    // Multi-arrays: element type and shape.
    ArrayType arrayType = ArrayType::float32;
    std::vector<std::int64_t> shape;
};

struct MultiArray {
    ArrayType type = ArrayType::float32;
    std::vector<std::int64_t> shape;
    std::vector<float> floats;      // when type is float32
    std::vector<std::int32_t> ints; // when type is int32

    std::size_t count() const { return type == ArrayType::float32 ? floats.size() : ints.size(); }
};

// A feature value: a picture already at its input's pixel size, or a multi-array.
using FeatureValue = std::variant<RgbaImage, MultiArray>;
using FeatureMap = std::map<std::string, FeatureValue>;

// The picture scaled, keeping its aspect ratio, until its shorter side fits the target, then
// cut to width x height around its centre (antialiased bilinear filtering). Throws
// ModelInputError for an empty picture or target.
RgbaImage centreCropAndScale(const RgbaImage& picture, int width, int height);

// A prediction whose inputs do not fit the model (a missing name, a wrong size, a token id
// outside the vocabulary).
class ModelInputError : public Error {
public:
    using Error::Error;
};

class CompiledModel {
public:
    virtual ~CompiledModel() = default;

    // Loads a compiled model folder. Throws ModelFormatError (platform/Safetensors.h) when it is
    // not one, or is damaged. Fixes the thread count (setModelThreads) on the first load.
    static std::shared_ptr<const CompiledModel> load(const std::filesystem::path& folder);

    const std::vector<FeatureDescription>& inputs() const { return m_inputs; }
    const std::vector<FeatureDescription>& outputs() const { return m_outputs; }

    // Re-entrant: any number of threads may predict with one model at once. Throws
    // ModelInputError.
    virtual FeatureMap predict(const FeatureMap& inputs) const = 0;

protected:
    std::vector<FeatureDescription> m_inputs;
    std::vector<FeatureDescription> m_outputs;
};

// The number of threads that share the matrix products of every model of this process (each
// thread multiplies its own slice of a weight matrix's columns; the predictions in flight share
// them out): set once, before the first load; later calls change nothing. Without a call, the
// first load chooses the processors the process may use. Returns the count in force.
int setModelThreads(int threads);
int modelThreads();

} // namespace quorrel
