// The model manifest ("models.json"): the input is the text.

#include "analysis/ModelManifest.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    try {
        const ModelManifest manifest = ModelManifest::decode(fuzz::text(data, size));
        for (const ModelComponent& component : manifest.componentsFor(SortMode::precise, true))
            component.size();
        manifest.startComponents();
        ModelManifest::fromJson(Json::parse(Json::dump(manifest.toJson())));
    } catch (const DecodingError&) {
    }
    return 0;
}
