/*
 * Turns JSON into checked tower configurations and works out where each weight block lies. Two
 * readers share the typed accessors below: fromJson takes the compiled model's own keys and
 * insists on them, while fromHuggingFace fills gaps with defaults. Both end in validate, so a
 * configuration from either one has bounded, nonzero sizes by the time tokens, layout and
 * weightCount do arithmetic on it. Changing a name, size or order in layout changes how existing
 * weight files are read.
 */
#include "runtime/ClipConfig.h"

#include "runtime/Safetensors.h"

namespace quorrel {

namespace {

constexpr std::array<float, 3> clipMean{0.48145466f, 0.4578275f, 0.40821073f};
constexpr std::array<float, 3> clipDeviation{0.26862954f, 0.26130258f, 0.27577711f};

// The argument is spliced into a sentence, so callers pass a fragment without a full stop.
[[noreturn]] void bad(const std::string& what) {
    throw ModelFormatError("The model configuration is not usable: " + what + ".");
}

// Returns a reference into the caller's JSON, which must outlive it. The check has to come first,
// because operator[] on a const object has no defined result for a missing key.
const nlohmann::json& member(const nlohmann::json& json, const char* key) {
    if (!json.is_object() || !json.contains(key)) {
        bad("the key " + std::string(key) + " is missing");
    }
    return json[key];
}

int integer(const nlohmann::json& json, const char* key) {
    const auto& value = member(json, key);
    // The range is tested on the 64-bit value, before it is narrowed to int, so a huge number
    // cannot wrap into a plausible size. Zero passes here and is left to validate; 5.0 fails
    // because it is stored as a float.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
        value.get<std::int64_t>() > (1 << 24)) {
        bad("the key " + std::string(key) + " is not a size");
    }
    return value.get<int>();
}

float number(const nlohmann::json& json, const char* key) {
    const auto& value = member(json, key);
    if (!value.is_number()) {
        bad("the key " + std::string(key) + " is not a number");
    }
    return value.get<float>();
}

std::string text(const nlohmann::json& json, const char* key) {
    const auto& value = member(json, key);
    if (!value.is_string()) {
        bad("the key " + std::string(key) + " is not a text");
    }
    return value.get<std::string>();
}

// Hugging Face configs may leave out any key that has its default value.
int integerOr(const nlohmann::json& json, const char* key, int fallback) {
    // A null counts as absent, but a present value of the wrong type still throws instead of
    // taking the fallback.
    return json.is_object() && json.contains(key) && !json[key].is_null() ? integer(json, key)
                                                                          : fallback;
}
float numberOr(const nlohmann::json& json, const char* key, float fallback) {
    return json.is_object() && json.contains(key) && !json[key].is_null() ? number(json, key)
                                                                          : fallback;
}
std::string textOr(const nlohmann::json& json, const char* key, const char* fallback) {
    return json.is_object() && json.contains(key) && !json[key].is_null() ? text(json, key)
                                                                          : fallback;
}

ClipTowerConfig::Activation parseActivation(const std::string& name) {
    if (name == "quick_gelu") {
        return ClipTowerConfig::Activation::quickGelu;
    }
    if (name == "gelu") {
        return ClipTowerConfig::Activation::gelu;
    }
    bad("the activation " + name + " is not supported (expected quick_gelu or gelu)");
}

// The names must stay the ones parseActivation accepts, since toJson writes them and fromJson
// parses them back.
const char* activationName(ClipTowerConfig::Activation a) {
    return a == ClipTowerConfig::Activation::gelu ? "gelu" : "quick_gelu";
}

std::array<float, 3> triple(const nlohmann::json& json, const char* key,
                            const std::array<float, 3>& fallback) {
    // The fallback covers a missing key alone. Unlike in the Or readers above, a null here is an
    // error, because it is not an array.
    if (!json.is_object() || !json.contains(key)) {
        return fallback;
    }
    const auto& value = json[key];
    if (!value.is_array() || value.size() != 3) {
        bad("the key " + std::string(key) + " is not a list of three numbers");
    }
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i) {
        if (!value[i].is_number()) {
            bad("the key " + std::string(key) + " is not a list of three numbers");
        }
        out[i] = value[i].get<float>();
    }
    return out;
}

} // namespace

int ClipTowerConfig::tokens() const {
    if (kind == Kind::text) {
        return positions;
    }
    // The guard lets this be called on a default configuration, where it gives 1. With an image of
    // 224 and patches of 32 the side is 7, so the result is 7 * 7 + 1 = 50.
    const int side = patchSize ? imageSize / patchSize : 0;
    return side * side + 1;
}

// The names given here are the keys that ClipEncoder looks its weights up by, so renaming a block
// means changing both.
std::vector<ClipTowerConfig::Slot> ClipTowerConfig::layout() const {
    const std::size_t d = hidden;
    const std::size_t f = intermediate;
    std::vector<Slot> slots;
    const auto add = [&](std::string name, std::size_t count) {
        slots.push_back({std::move(name), count, 0});
    };
    if (kind == Kind::image) {
        // The cast comes first so that the whole product is computed in size_t; at the largest
        // sizes validate allows it would overflow an int.
        add("patch", static_cast<std::size_t>(channels) * patchSize * patchSize * d);
        add("class", d);
        add("position", static_cast<std::size_t>(tokens()) * d);
        add("pre.weight", d);
        add("pre.bias", d);
    } else {
        add("token", static_cast<std::size_t>(vocabulary) * d);
        add("position", static_cast<std::size_t>(positions) * d);
    }
    for (int i = 0; i < layers; ++i) {
        const std::string p = "layer" + std::to_string(i) + ".";
        add(p + "norm1.weight", d);
        add(p + "norm1.bias", d);
        // Matrices are stored input size by output size. Each of the d rows holds 3 * d floats,
        // which become query, key and value columns side by side in the encoder.
        add(p + "qkv.weight", d * 3 * d);
        add(p + "qkv.bias", 3 * d);
        add(p + "out.weight", d * d);
        add(p + "out.bias", d);
        add(p + "norm2.weight", d);
        add(p + "norm2.bias", d);
        add(p + "fc1.weight", d * f);
        add(p + "fc1.bias", f);
        add(p + "fc2.weight", f * d);
        add(p + "fc2.bias", d);
    }
    add("final.weight", d);
    add("final.bias", d);
    add("projection", d * projection);
    std::size_t offset = 0;
    for (auto& slot : slots) {
        slot.offset = offset;
        // Rounds the block up to whole alignment units, so the next one starts aligned: a count of
        // 20 takes (20 + 15) / 16 * 16 = 32 floats, and a count of 768 stays 768.
        offset += (slot.count + alignment - 1) / alignment * alignment;
    }
    return slots;
}

std::size_t ClipTowerConfig::weightCount() const {
    const auto slots = layout();
    const auto& last = slots.back();
    // The last block's padding counts too, using the same rounding as layout. The encoder compares
    // the file size with exactly this number, so the two must agree. back() is valid because
    // layout returns blocks even with zero layers.
    return last.offset + (last.count + alignment - 1) / alignment * alignment;
}

void ClipTowerConfig::validate() const {
    const auto within = [](int value, int low, int high, const char* what) {
        if (value < low || value > high) {
            bad(std::string(what) + " " + std::to_string(value) + " is out of range");
        }
    };
    within(hidden, 1, 16384, "the hidden size");
    within(intermediate, 1, 65536, "the intermediate size");
    within(heads, 1, 256, "the number of heads");
    within(layers, 1, 256, "the number of layers");
    within(projection, 1, 16384, "the projection size");
    // Heads split the hidden columns evenly, 768 over 12 giving 64 each. A remainder would be
    // columns that headSize drops.
    if (hidden % heads != 0) {
        bad("the hidden size " + std::to_string(hidden) + " is not a multiple of the " +
            std::to_string(heads) + " heads");
    }
    // Written as a negated test so that NaN, which fails both comparisons, is rejected as well.
    if (!(layerNormEps > 0.0f && layerNormEps < 1.0f)) {
        bad("the layer norm epsilon is out of range");
    }
    if (kind == Kind::image) {
        within(patchSize, 1, 1024, "the patch size");
        // The patch size serves as the lower bound, so it has to be checked first. Together they
        // guarantee at least one patch.
        within(imageSize, patchSize, 4096, "the image size");
        // Exactly three, because mean and deviation have three entries and predict fills three
        // planes.
        within(channels, 3, 3, "the channel count");
        if (imageSize % patchSize != 0) {
            bad("the image size is not a multiple of the patch size");
        }
        for (int c = 0; c < 3; ++c) {
            // The deviation becomes a divisor in predict, so zero is refused, and NaN fails the
            // same comparison. Comparing the mean with itself is false just for NaN.
            if (!(deviation[c] > 0.0f) || !(mean[c] == mean[c])) {
                bad("the image mean or deviation is not usable");
            }
        }
    } else {
        within(vocabulary, 1, 1 << 22, "the vocabulary size");
        within(positions, 1, 4096, "the context length");
    }
}

nlohmann::json ClipTowerConfig::toJson() const {
    nlohmann::json json = {
        {"kind", kind == Kind::image ? "image" : "text"},
        {"hidden", hidden},
        {"intermediate", intermediate},
        {"heads", heads},
        {"layers", layers},
        {"projection", projection},
        {"activation", activationName(activation)},
        {"layerNormEps", layerNormEps},
    };
    // Only the fields of the tower's own kind are written; after a round trip the others hold
    // their defaults. The keys must match those fromJson demands.
    if (kind == Kind::image) {
        json["imageSize"] = imageSize;
        json["patchSize"] = patchSize;
        json["channels"] = channels;
        json["mean"] = mean;
        json["deviation"] = deviation;
    } else {
        json["vocabulary"] = vocabulary;
        json["positions"] = positions;
        json["endToken"] = endToken;
    }
    return json;
}

ClipTowerConfig ClipTowerConfig::fromJson(const nlohmann::json& json) {
    ClipTowerConfig c;
    const std::string kind = text(json, "kind");
    if (kind != "image" && kind != "text") {
        bad("the kind " + kind + " is unknown");
    }
    c.kind = kind == "image" ? Kind::image : Kind::text;
    c.hidden = integer(json, "hidden");
    c.intermediate = integer(json, "intermediate");
    c.heads = integer(json, "heads");
    c.layers = integer(json, "layers");
    c.projection = integer(json, "projection");
    c.activation = parseActivation(text(json, "activation"));
    c.layerNormEps = number(json, "layerNormEps");
    if (c.kind == Kind::image) {
        c.imageSize = integer(json, "imageSize");
        c.patchSize = integer(json, "patchSize");
        c.channels = integer(json, "channels");
        // These two calls are made for their exception: triple would quietly return its zero
        // fallback for a missing key.
        member(json, "mean");
        member(json, "deviation");
        c.mean = triple(json, "mean", {});
        c.deviation = triple(json, "deviation", {});
    } else {
        c.vocabulary = integer(json, "vocabulary");
        c.positions = integer(json, "positions");
        // Read by hand because integer would refuse a negative id or one above its limit, and the
        // field is 64 bits wide.
        const auto& end = member(json, "endToken");
        if (!end.is_number_integer()) {
            bad("the key endToken is not an integer");
        }
        c.endToken = end.get<std::int64_t>();
    }
    c.validate();
    return c;
}

ClipConfig ClipConfig::fromHuggingFace(const nlohmann::json& config,
                                       const nlohmann::json* preprocessor) {
    if (!config.is_object()) {
        bad("config.json is not a JSON object");
    }
    // Stands in for a missing section so that the lookups below fall through to their defaults. It
    // must live as long as textJson and visionJson, which may refer to it.
    const nlohmann::json empty = nlohmann::json::object();
    const auto& textJson = config.contains("text_config") && config["text_config"].is_object()
                               ? config["text_config"]
                               : empty;
    const auto& visionJson = config.contains("vision_config") && config["vision_config"].is_object()
                                 ? config["vision_config"]
                                 : empty;
    // Taken from the top level and given to both towers, so image and text embeddings have the
    // same length.
    const int projection = integerOr(config, "projection_dim", 512);

    ClipConfig out;
    ClipTowerConfig& image = out.image;
    image.kind = ClipTowerConfig::Kind::image;
    image.hidden = integerOr(visionJson, "hidden_size", 768);
    image.intermediate = integerOr(visionJson, "intermediate_size", 3072);
    image.heads = integerOr(visionJson, "num_attention_heads", 12);
    image.layers = integerOr(visionJson, "num_hidden_layers", 12);
    image.projection = projection;
    image.activation = parseActivation(textOr(visionJson, "hidden_act", "quick_gelu"));
    image.layerNormEps = numberOr(visionJson, "layer_norm_eps", 1e-5f);
    image.imageSize = integerOr(visionJson, "image_size", 224);
    image.patchSize = integerOr(visionJson, "patch_size", 32);
    image.channels = integerOr(visionJson, "num_channels", 3);
    image.mean = preprocessor ? triple(*preprocessor, "image_mean", clipMean) : clipMean;
    image.deviation =
        preprocessor ? triple(*preprocessor, "image_std", clipDeviation) : clipDeviation;
    // The image tower is checked before the text keys are read, so its errors are the ones
    // reported when both sections are bad.
    image.validate();

    ClipTowerConfig& text = out.text;
    text.kind = ClipTowerConfig::Kind::text;
    text.hidden = integerOr(textJson, "hidden_size", 512);
    text.intermediate = integerOr(textJson, "intermediate_size", 2048);
    text.heads = integerOr(textJson, "num_attention_heads", 8);
    text.layers = integerOr(textJson, "num_hidden_layers", 12);
    text.projection = projection;
    text.activation = parseActivation(textOr(textJson, "hidden_act", "quick_gelu"));
    text.layerNormEps = numberOr(textJson, "layer_norm_eps", 1e-5f);
    text.vocabulary = integerOr(textJson, "vocab_size", 49408);
    text.positions = integerOr(textJson, "max_position_embeddings", 77);
    // The default of 2 selects the highest-id rule in ClipEncoder::pooledPosition instead of a
    // search for that id.
    text.endToken = integerOr(textJson, "eos_token_id", 2);
    text.validate();
    return out;
}

} // namespace quorrel
