// embed-themes TEXT_ENCODER TOKENIZER_FOLDER OUTPUT [LABEL_TABLE]
//
// Writes the theme embeddings file ("clip-themes.json"): one JSON object mapping every CLIP
// prompt of every photo theme but "Other", then every prompt of the built-in classifier's label
// table, to its normalised text-encoder vector. An engine reads the file into the CLIP matcher's
// text cache, so none of these prompts runs the text encoder while it loads. TEXT_ENCODER is a
// compiled text encoder ("...-text.mlmodelc"), TOKENIZER_FOLDER holds "vocab.json" and
// "merges.txt", LABEL_TABLE is "vision-labels.json" (by default the one among the resources,
// see QUORREL_RESOURCES). A prompt listed twice is written once. The output is written to a
// temporary file beside OUTPUT and renamed over it.

#include "analysis/CLIPTokenizer.h"
#include "analysis/ClipMatcher.h"
#include "analysis/ImageClassifier.h"
#include "catalogue/Theme.h"
#include "runtime/ModelRuntime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The float's shortest round-trip text, read back as a double: the file holds "0.0123" rather
// than the float widened to seventeen digits.
double shortest(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::stod(std::string(text, end));
}

} // namespace

int main(int argc, char** argv) {
    using namespace quorrel;
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: embed-themes TEXT_ENCODER TOKENIZER_FOLDER OUTPUT [LABEL_TABLE]\n";
        return 2;
    }
    try {
        const std::filesystem::path tokenizerFolder = argv[2];
        const CLIPTokenizer tokenizer(tokenizerFolder / "vocab.json",
                                      tokenizerFolder / "merges.txt");
        const auto model = CompiledModel::load(argv[1]);
        if (model->inputs().empty()) {
            std::cerr << "embed-themes: the model has no input\n";
            return 1;
        }
        const std::string input = model->inputs().front().name;
        std::vector<std::string> prompts;
        for (const Theme theme : allThemes) {
            if (theme == Theme::other) {
                continue;
            }
            for (const std::string_view prompt : clipPrompts(theme)) {
                prompts.emplace_back(prompt);
            }
        }
        const auto labels =
            argc == 5 ? ImageClassifier::readLabels(argv[4]) : ImageClassifier::shippedLabels();
        for (const ImageClassifier::Entry& entry : labels) {
            prompts.push_back(entry.prompt);
        }
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const std::string& prompt : prompts) {
            if (out.contains(prompt)) {
                continue;
            }
            nlohmann::ordered_json vector = nlohmann::ordered_json::array();
            for (const float v : ClipMatcher::textEmbedding(*model, input, tokenizer, prompt)) {
                vector.push_back(shortest(v));
            }
            out[prompt] = std::move(vector);
        }
        const std::filesystem::path output = argv[3];
        const std::filesystem::path temporary = output.string() + ".tmp";
        {
            // One prompt a line.
            std::ofstream file(temporary, std::ios::trunc);
            file << "{";
            bool first = true;
            for (const auto& [prompt, vector] : out.items()) {
                file << (first ? "\n  " : ",\n  ") << nlohmann::ordered_json(prompt).dump() << ": "
                     << vector.dump();
                first = false;
            }
            file << "\n}\n";
            if (!file.flush()) {
                std::cerr << "embed-themes: cannot write " << temporary << "\n";
                return 1;
            }
        }
        std::filesystem::rename(temporary, output);
        std::cout << "embed-themes: " << out.size() << " prompts written to " << output << "\n";
    } catch (const std::exception& error) {
        std::cerr << "embed-themes: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
