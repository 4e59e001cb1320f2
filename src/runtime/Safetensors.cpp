/*
 * Maps a tensor file into memory, checks its header and hands out its tensors as raw bytes or as
 * floats. The file holds an 8-byte header length, a JSON header and then the data, and the
 * constructor checks every entry's type, shape and byte range before the object exists. The later
 * lookups rely on that and only compare a tensor with what their caller expects. Tensor bytes stay
 * in the mapping, which lives as long as the object. The half-precision conversions here also
 * serve the packed weight matrices.
 */
#include "runtime/Safetensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace quorrel {

namespace {

struct DTypeInfo {
    const char* name;
    Safetensors::DType dtype;
    std::size_t size;
};

// Types marked `other` still carry a size, so a file containing them opens and has its byte ranges
// checked, but check refuses them when floats are wanted.
constexpr DTypeInfo dtypes[] = {
    {"F32", Safetensors::DType::f32, 4},       {"F16", Safetensors::DType::f16, 2},
    {"BF16", Safetensors::DType::bf16, 2},     {"I64", Safetensors::DType::i64, 8},
    {"F64", Safetensors::DType::other, 8},     {"I32", Safetensors::DType::other, 4},
    {"U32", Safetensors::DType::other, 4},     {"I16", Safetensors::DType::other, 2},
    {"U16", Safetensors::DType::other, 2},     {"I8", Safetensors::DType::other, 1},
    {"U8", Safetensors::DType::other, 1},      {"BOOL", Safetensors::DType::other, 1},
    {"U64", Safetensors::DType::other, 8},     {"F8_E4M3", Safetensors::DType::other, 1},
    {"F8_E5M2", Safetensors::DType::other, 1},
};

// Matches the name exactly, case included. The result points into the static table, or is null for
// an unknown type.
const DTypeInfo* findDType(const std::string& name) {
    for (const auto& info : dtypes) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// Builds the value byte by byte, low byte first, so p needs no alignment: the bytes 00 3c give
// 0x3c00.
std::uint16_t load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// Works on the bits of the magnitude, with the sign set aside and put back at the end. The ranges
// are tested from the top down, so each branch relies on the earlier ones having returned. Ties
// round to even.
std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    bits &= 0x7fffffffu;
    if (bits > 0x7f800000u) {
        // Every NaN becomes the same quiet NaN, keeping just its sign.
        return sign | 0x7e00u; // NaN
    }
    if (bits >= 0x477ff000u) {
        return sign | 0x7c00u; // 65520 and up round to infinity
    }
    // 0x38800000 is 2^-14, the smallest normal half.
    if (bits >= 0x38800000u) {
        // A normal half: rebias the exponent, then round the 13 dropped bits to even (a carry
        // into the exponent is the right result).
        const std::uint32_t h = bits - 0x38000000u;
        // For 1.0, h is 0x07800000 and the result 0x3c00. Adding 0x0fff plus the lowest kept bit
        // lets a tie carry only when that bit is odd: h = 0x07801000 stays at 0x3c00, while
        // 0x07803000 goes up to 0x3c02.
        return static_cast<std::uint16_t>(sign | ((h + 0x0fffu + ((h >> 13) & 1u)) >> 13));
    }
    // A subnormal half (or zero): a count of 2^-24, rounded to even in the current (default)
    // rounding mode.
    float magnitude;
    std::memcpy(&magnitude, &bits, sizeof magnitude);
    // 2^-24 becomes 1. A value just under 2^-14 may round to 1024, which is 0x0400, the bits of
    // the smallest normal half, so that carry needs no special case.
    return static_cast<std::uint16_t>(
        sign | static_cast<std::uint16_t>(std::nearbyint(magnitude * 0x1p24f)));
}

// Exact for every finite half, since a float has room for all its exponents and mantissa bits.
float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1f;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13); // infinity or NaN
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 0x3c00 has exponent 15, which
        // becomes 127, giving 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        // Keeps negative zero negative.
        bits = sign;
    } else {
        // Subnormal: shift the mantissa up until its leading one is the implicit bit.
        exponent = 113;
        // For h = 0x0001 the mantissa shifts 10 times to 0x400 and the exponent falls from 113 to
        // 103, which is 2^-24. The loop ends because a zero mantissa was handled above.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

float bfloat16ToFloat(std::uint16_t h) {
    // A bfloat16 is the upper half of a float, so zero low bits complete it exactly: 0x3f80
    // becomes 1.0.
    const std::uint32_t bits = static_cast<std::uint32_t>(h) << 16;
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// Gives text such as "[2, 3]" for messages, and "[]" for a scalar.
std::string Safetensors::shapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text += (i ? ", " : "") + std::to_string(shape[i]);
    }
    return text + "]";
}

// Always throws. Callers depend on this: after reporting a missing tensor they go straight on to
// use the iterator.
void Safetensors::fail(const std::string& what) const {
    throw ModelFormatError("The model file " + m_file.filename().string() + " is damaged: " + what +
                           ".");
}

Safetensors::Safetensors(const std::filesystem::path& file) : m_file(file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ModelFormatError("The model file " + file.string() +
                               " could not be opened: " + std::strerror(errno) + ".");
    }
    struct stat st {};
    // A directory or pipe has no file size that could be mapped, so it is refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ModelFormatError("The model file " + file.string() + " is not a regular file.");
    }
    m_size = static_cast<std::size_t>(st.st_size);
    // Besides giving a clear message, this keeps m_size - 8 below from wrapping around.
    if (m_size < 8) {
        ::close(fd);
        fail("it is shorter than its 8-byte header length");
    }
    // The mapping outlives the descriptor, which can therefore be closed at once whether or not
    // the call succeeded.
    void* map = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        throw ModelFormatError("The model file " + file.string() +
                               " could not be mapped: " + std::strerror(errno) + ".");
    }
    m_map = static_cast<const std::uint8_t*>(map);

    // A constructor that throws does not run its destructor, so from here on each failure must
    // pass through the catch below to release the mapping.
    try {
        std::uint64_t headerLength = 0;
        // The length is little-endian: starting from byte 7 puts byte 0 in the lowest place.
        for (int i = 7; i >= 0; --i) {
            headerLength = (headerLength << 8) | m_map[i];
        }
        if (headerLength > maxHeaderBytes) {
            fail("its header of " + std::to_string(headerLength) + " bytes is longer than " +
                 std::to_string(maxHeaderBytes));
        }
        // Compared by subtraction because adding 8 to a length read from the file is only done
        // once its bound is known.
        if (headerLength > m_size - 8) {
            fail("its header of " + std::to_string(headerLength) + " bytes runs past the end");
        }
        m_dataStart = 8 + static_cast<std::size_t>(headerLength);
        const std::uint64_t dataSize = m_size - m_dataStart;

        nlohmann::json header;
        try {
            header = nlohmann::json::parse(m_map + 8, m_map + m_dataStart);
        } catch (const nlohmann::json::exception&) {
            fail("its header is not valid JSON");
        }
        if (!header.is_object()) {
            fail("its header is not a JSON object");
        }
        for (const auto& item : header.items()) {
            const std::string& name = item.key();
            const auto& entry = item.value();
            if (name == "__metadata__") {
                if (!entry.is_object()) {
                    fail("its __metadata__ is not an object");
                }
                continue;
            }
            // Puts the tensor's name in front of the message and throws through fail, so the code
            // after each test can rely on it.
            const auto bad = [&](const std::string& what) {
                fail("tensor " + name + " " + what);
            };
            if (!entry.is_object() || !entry.contains("dtype") || !entry.contains("shape") ||
                !entry.contains("data_offsets")) {
                bad("lacks dtype, shape or data_offsets");
            }
            Tensor tensor;
            tensor.name = name;
            const auto& dtype = entry["dtype"];
            if (!dtype.is_string()) {
                bad("has a dtype that is not a text");
            }
            tensor.dtypeName = dtype.get<std::string>();
            const DTypeInfo* info = findDType(tensor.dtypeName);
            if (!info) {
                bad("has the unknown dtype " + tensor.dtypeName);
            }
            tensor.dtype = info->dtype;
            const auto& shape = entry["shape"];
            if (!shape.is_array() || shape.size() > 8) {
                bad("has a shape that is not a list of at most 8 sizes");
            }
            // Starting at 1 makes an empty shape a scalar of one element.
            std::uint64_t count = 1;
            for (const auto& dim : shape) {
                // Negative and fractional numbers are not unsigned JSON numbers, so this refuses
                // them too; a size of zero is allowed.
                if (!dim.is_number_unsigned() || dim.get<std::uint64_t>() > (1u << 30)) {
                    bad("has a shape entry that is not a size");
                }
                const std::uint64_t d = dim.get<std::uint64_t>();
                // Keeps count * d * 8 within 64 bits. 8 is the largest element size in the table,
                // so count * info->size below cannot overflow. The test for zero avoids a division
                // by zero.
                if (d != 0 && count > std::numeric_limits<std::uint64_t>::max() / d / 8) {
                    bad("is too large");
                }
                count *= d;
                tensor.shape.push_back(static_cast<std::int64_t>(d));
            }
            const auto& offsets = entry["data_offsets"];
            if (!offsets.is_array() || offsets.size() != 2 || !offsets[0].is_number_unsigned() ||
                !offsets[1].is_number_unsigned()) {
                bad("has data_offsets that are not two byte positions");
            }
            tensor.begin = offsets[0].get<std::uint64_t>();
            tensor.end = offsets[1].get<std::uint64_t>();
            // Offsets count from the start of the data, not of the file. begin <= end must hold
            // before the subtraction below.
            if (tensor.begin > tensor.end || tensor.end > dataSize) {
                bad("has the byte range " + std::to_string(tensor.begin) + ".." +
                    std::to_string(tensor.end) + " outside the data of " +
                    std::to_string(dataSize) + " bytes");
            }
            // An F32 tensor of shape [2, 3] must span exactly 24 bytes, so readers can derive the
            // element count from the byte range.
            if (tensor.end - tensor.begin != count * info->size) {
                bad("has " + std::to_string(tensor.end - tensor.begin) + " bytes, expected " +
                    std::to_string(count * info->size) + " for " + tensor.dtypeName + " " +
                    shapeText(tensor.shape));
            }
            m_tensors.emplace(name, std::move(tensor));
        }

        std::vector<const Tensor*> byStart;
        // Empty tensors share no bytes with others and are left out. The pointers stay valid
        // because m_tensors no longer changes.
        for (const auto& [name, tensor] : m_tensors) {
            if (tensor.end > tensor.begin) {
                byStart.push_back(&tensor);
            }
        }
        std::sort(byStart.begin(), byStart.end(),
                  [](const Tensor* a, const Tensor* b) { return a->begin < b->begin; });
        // Sorted by start, any overlap shows up between some pair of neighbours. Ranges 0..24 and
        // 24..32 may touch; 0..24 and 20..28 fail. Gaps are accepted.
        for (std::size_t i = 1; i < byStart.size(); ++i) {
            if (byStart[i]->begin < byStart[i - 1]->end) {
                fail("tensors " + byStart[i - 1]->name + " and " + byStart[i]->name + " overlap");
            }
        }
    } catch (...) {
        ::munmap(const_cast<std::uint8_t*>(m_map), m_size);
        throw;
    }
}

Safetensors::~Safetensors() {
    if (m_map) {
        ::munmap(const_cast<std::uint8_t*>(m_map), m_size);
    }
}

// Returns a view into the mapping without a bounds check: the tensor must come from this object,
// and the view must not outlive it.
std::span<const std::uint8_t> Safetensors::bytes(const Tensor& tensor) const {
    return {m_map + m_dataStart + tensor.begin,
            static_cast<std::size_t>(tensor.end - tensor.begin)};
}

// Requires the exact shape, but accepts the three float types that readFloats can convert.
void Safetensors::check(const std::string& name, const std::vector<std::int64_t>& shape) const {
    const auto it = m_tensors.find(name);
    if (it == m_tensors.end()) {
        fail("tensor " + name + " is missing, expected " + shapeText(shape));
    }
    const Tensor& tensor = it->second;
    if (tensor.shape != shape) {
        fail("tensor " + name + " has shape " + shapeText(tensor.shape) + ", expected " +
             shapeText(shape));
    }
    if (tensor.dtype != DType::f32 && tensor.dtype != DType::f16 && tensor.dtype != DType::bf16) {
        fail("tensor " + name + " has dtype " + tensor.dtypeName + ", expected F32, F16 or BF16");
    }
}

// Appends to `out` and leaves its earlier contents in place, so several tensors can be gathered in
// one vector. check runs first, so a mismatch throws before `out` is touched.
void Safetensors::readFloats(const std::string& name, const std::vector<std::int64_t>& shape,
                             std::vector<float>& out) const {
    check(name, shape);
    const Tensor& tensor = m_tensors.at(name);
    const auto data = bytes(tensor);
    const std::size_t start = out.size();
    switch (tensor.dtype) {
    case DType::f32:
        out.resize(start + data.size() / 4);
        // Copied as bytes because the tensor may start at an unaligned address; the file's
        // little-endian order is taken as the machine's own.
        std::memcpy(out.data() + start, data.data(), data.size());
        break;
    case DType::f16:
        out.resize(start + data.size() / 2);
        for (std::size_t i = 0; i < data.size() / 2; ++i) {
            out[start + i] = halfToFloat(load16(data.data() + 2 * i));
        }
        break;
    case DType::bf16:
        out.resize(start + data.size() / 2);
        for (std::size_t i = 0; i < data.size() / 2; ++i) {
            out[start + i] = bfloat16ToFloat(load16(data.data() + 2 * i));
        }
        break;
    // Not reached: check has already thrown for other types.
    default:
        break;
    }
}

// Unlike check, demands one particular stored type, for callers that do not want a conversion.
void Safetensors::expect(const std::string& name, DType dtype,
                         const std::vector<std::int64_t>& shape) const {
    const auto it = m_tensors.find(name);
    if (it == m_tensors.end()) {
        fail("tensor " + name + " is missing");
    }
    if (it->second.dtype != dtype || it->second.shape != shape) {
        fail("tensor " + name + " is " + it->second.dtypeName + " " + shapeText(it->second.shape) +
             ", expected " + shapeText(shape));
    }
}

} // namespace quorrel
