#pragma once

#include "scene/SceneEngine.h"
#include "scene/TilePictures.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorrel {

// Makes the tile pictures of a scene on its own pool of at most four low-priority threads, in
// the order given, and hands each result with an image to `deliver` on the thread of `context`
// (the main thread). The theme's icons of the items' extensions are read first, on the calling
// thread, which must be the GUI thread. A new `load` or `cancel` drops the pictures of older scenes
// that have not started yet; those already being made are delivered with their own generation,
// which the engine ignores. The destructor waits for the pictures being made and delivers none of
// them.
class TilePictureLoader final : public SceneEngine::PictureSource {
public:
    using Deliver =
        std::function<void(std::uint64_t generation, std::int64_t fileID, TileImageRef, bool)>;
    using Maker = std::function<TilePictures::Picture(const MediaItem&, int side, double at,
                                                      const TilePictures::Icons&)>;

    // How long a video that gave no picture at all waits before it is tried from its start.
    static constexpr int retryMilliseconds = 1500;

    TilePictureLoader(QObject* context, Deliver deliver, Maker maker = &TilePictures::tilePicture);
    ~TilePictureLoader() override;

    void load(std::uint64_t generation, std::vector<MediaItem> items, int side) override;
    void cancel() override;

    // Tests only: waits until every picture started so far is made and posted.
    void waitForDone();

private:
    struct Shared {
        std::atomic<std::uint64_t> generation{0};
        std::atomic<bool> closing{false};
    };

    QPointer<QObject> m_context;
    Deliver m_deliver;
    Maker m_maker;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QThreadPool m_pool;
};

} // namespace quorrel
