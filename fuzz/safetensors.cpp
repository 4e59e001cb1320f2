// The safetensors reader: the input is the file; every tensor it lists is then read as the
// compiler reads a weight, or checked as it checks an index table.

#include "runtime/Safetensors.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const std::filesystem::path file = fuzz::scratch() / "model.safetensors";
    fuzz::writeFile(file, fuzz::text(data, size));
    try {
        const Safetensors tensors(file);
        std::vector<float> values;
        for (const auto& [name, tensor] : tensors.tensors()) {
            try {
                if (tensor.dtype == Safetensors::DType::i64)
                    tensors.expect(name, Safetensors::DType::i64, tensor.shape);
                else
                    tensors.readFloats(name, tensor.shape, values);
            } catch (const ModelFormatError&) {
            }
            values.clear();
        }
    } catch (const ModelFormatError&) {
    }
    return 0;
}
