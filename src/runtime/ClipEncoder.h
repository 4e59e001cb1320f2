#pragma once

#include "platform/system/MemoryBudget.h"
#include "runtime/ClipConfig.h"
#include "runtime/ModelRuntime.h"
#include "runtime/PackedMatrix.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace quorrel {

// A compiled CLIP tower: a folder holding "model.json" (the format name, its version and the
// tower's ClipTowerConfig) and "weights.bin" (the tower's f32 weights in ClipTowerConfig::layout
// order, mapped read-only). The image tower takes "image" (a picture at the tower's pixel size)
// and gives "image_embeds" (float32, 1 x projection); the text tower takes "input_ids" (int32,
// 1 x context length) and gives "text_embeds". Embeddings are not normalised.
//
// The text tower runs only up to the pooled position (the end token): with causal attention
// the positions after it cannot change it.
//
// The packed weights are reserved in MemoryBudget::pictures() for as long as the tower is loaded.
class ClipEncoder : public CompiledModel {
public:
    static constexpr const char* formatName = "quorrel-clip-encoder";
    static constexpr int formatVersion = 1;
    static constexpr const char* descriptionFile = "model.json";
    static constexpr const char* weightsFile = "weights.bin";
    static constexpr std::size_t maxDescriptionBytes = 1u << 20;

    // Maps a compiled folder. Throws ModelFormatError.
    explicit ClipEncoder(const std::filesystem::path& folder);
    ~ClipEncoder() override;

    const ClipTowerConfig& config() const { return m_config; }
    FeatureMap predict(const FeatureMap& inputs) const override;

    // The forward passes on prepared inputs: `pixels` is channels x size x size, already
    // normalised by the tower's mean and deviation; `ids` has the context length. Each returns
    // the projection-sized embedding.
    std::vector<float> encodePixels(const float* pixels) const;
    std::vector<float> encodeIds(const std::int32_t* ids) const;

    // The position the text tower pools: the first id equal to the end token, or, with the
    // original checkpoints' convention (end token 2), the first position of the highest id.
    static int pooledPosition(const std::int32_t* ids, int count, std::int64_t endToken);

private:
    struct Layer;
    const float* slot(const std::string& name) const;
    // The named k x n weight matrix, packed for the product kernel.
    PackedMatrix pack(const std::string& name, int k, int n) const;
    void runLayer(const Layer& layer, float* x, int rows, bool causal, int onlyRow,
                  float* scratch) const;

    // First, so that the room goes back only after the weights below are freed.
    std::optional<MemoryBudget::Share> m_resident;
    ClipTowerConfig m_config;
    const float* m_weights = nullptr;
    std::size_t m_mappedBytes = 0;
    std::vector<ClipTowerConfig::Slot> m_slots;
    std::vector<Layer> m_layers;
    PackedMatrix m_patch; // image tower only
    PackedMatrix m_projection;
};

} // namespace quorrel
