// The CLIP tokenizer: the input is "vocab.json", "merges.txt" and a prompt, apart by separators.

#include "analysis/CLIPTokenizer.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    const auto files = fuzz::parts(fuzz::text(data, size), 3);
    const std::filesystem::path vocab = fuzz::scratch() / "vocab.json";
    const std::filesystem::path merges = fuzz::scratch() / "merges.txt";
    fuzz::writeFile(vocab, files[0]);
    fuzz::writeFile(merges, files[1]);
    try {
        const CLIPTokenizer tokenizer(vocab, merges);
        if (tokenizer.encode(files[2]).size() != CLIPTokenizer::contextLength)
            std::abort();
    } catch (const Error&) {
    }
    return 0;
}
