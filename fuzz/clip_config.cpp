// The CLIP package checks of the compiler: the input is "config.json" and, after a separator,
// "preprocessor_config.json" (left out when the input has no separator), compiled with the
// tiny checkpoint of the test fixtures.

#include "fuzz/FuzzInput.h"
#include "runtime/ClipCompiler.h"
#include "runtime/Safetensors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    namespace fs = std::filesystem;
    static const fs::path package = [] {
        const fs::path folder = fuzz::scratch() / "input.mlpackage";
        fs::create_directories(folder);
        fs::copy_file(fs::path(QUORREL_FIXTURES_DIR) / "clip/tiny.mlpackage/model.safetensors",
                      folder / "model.safetensors");
        return folder;
    }();
    const std::string_view input = fuzz::text(data, size);
    const auto files = fuzz::parts(input, 2);
    fuzz::writeFile(package / "config.json", files[0]);
    std::error_code ignored;
    if (input.find(fuzz::separator) != std::string_view::npos)
        fuzz::writeFile(package / "preprocessor_config.json", files[1]);
    else
        fs::remove(package / "preprocessor_config.json", ignored);
    const fs::path output = fuzz::scratch() / "compiled";
    fs::create_directories(output);
    try {
        ClipCompiler::compilePackage(package, output);
    } catch (const ModelFormatError&) {
    }
    fs::remove_all(output, ignored);
    return 0;
}
