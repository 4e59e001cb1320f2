#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quorrel {

// A model file (or compiled model) that does not have the shape its loader requires. The
// sentence names the file and what was expected.
class ModelFormatError : public Error {
public:
    using Error::Error;
};

// A read-only view of a "safetensors" file: an 8-byte little-endian header length, a JSON
// header naming every tensor's dtype, shape and byte range, then the raw bytes. The file is
// mapped read-only; nothing in it is ever executed. The header is checked when the file is
// opened (length capped, every entry well-formed, every byte range inside the data and no two
// overlapping); `expect` then checks one tensor against what the caller requires.
// One object may be read from several threads.
class Safetensors {
public:
    enum class DType { f32, f16, bf16, i64, other };

    struct Tensor {
        std::string name;
        DType dtype = DType::other;
        std::string dtypeName; // as the header spells it ("F32", "BF16", ...)
        std::vector<std::int64_t> shape;
        std::uint64_t begin = 0; // byte range inside the data section
        std::uint64_t end = 0;
    };

    // The header may not be longer than this (a CLIP checkpoint's is about 50 KB).
    static constexpr std::uint64_t maxHeaderBytes = 16u << 20;

    // Throws ModelFormatError when the file cannot be read or is no well-formed safetensors
    // file.
    explicit Safetensors(const std::filesystem::path& file);
    ~Safetensors();
    Safetensors(const Safetensors&) = delete;
    Safetensors& operator=(const Safetensors&) = delete;

    const std::filesystem::path& file() const { return m_file; }
    const std::map<std::string, Tensor>& tensors() const { return m_tensors; }
    bool contains(const std::string& name) const { return m_tensors.count(name) != 0; }

    // The tensor of that name, checked to have exactly `shape` and a floating dtype (F32, F16
    // or BF16); its values converted to f32 and appended to `out`. Throws ModelFormatError
    // naming the tensor and the expected shape otherwise.
    void readFloats(const std::string& name, const std::vector<std::int64_t>& shape,
                    std::vector<float>& out) const;
    // The checks of readFloats without reading anything.
    void check(const std::string& name, const std::vector<std::int64_t>& shape) const;
    // Checks a tensor that is present but not used (an integer index table, a scalar): its
    // dtype and shape must be the given ones.
    void expect(const std::string& name, DType dtype, const std::vector<std::int64_t>& shape) const;

    static std::string shapeText(const std::vector<std::int64_t>& shape);

private:
    std::span<const std::uint8_t> bytes(const Tensor& tensor) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path m_file;
    const std::uint8_t* m_map = nullptr;
    std::size_t m_size = 0;
    std::size_t m_dataStart = 0;
    std::map<std::string, Tensor> m_tensors;
};

// Half-precision conversions (IEEE binary16 and bfloat16) to f32, exact.
float halfToFloat(std::uint16_t bits);
float bfloat16ToFloat(std::uint16_t bits);
// f32 to IEEE binary16, rounded to nearest (ties to even); past 65504 infinity, NaN stays NaN.
std::uint16_t floatToHalf(float value);

} // namespace quorrel
