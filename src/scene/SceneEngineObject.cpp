/*
 * Builds a SceneEngine from a clock, a scheduler, a picture source and sounds, and turns the
 * engine's change notices into Qt signals. Work goes in through start() and setPictures();
 * pictures from the object's own loader come back through a callback to applyPicture(), and
 * published fields pass through changed(). The engine and the loader refer to each other, so the
 * order in which they are created and destroyed matters.
 */
#include "scene/SceneEngineObject.h"

#include "scene/TileImage.h"
#include "scene/TilePictures.h"

#include <QSettings>

namespace quorrel {

SceneEngineObject::SceneEngineObject(QObject* parent) : SceneEngineObject(parent, Seams{}) {}

SceneEngineObject::SceneEngineObject(QObject* parent, Seams seams) : QObject(parent) {
    if (seams.clock)
        m_clockInUse = seams.clock;
    SceneEngine::PictureSource* pictures = seams.pictures;
    if (!pictures) {
        // The engine needs its picture source at construction, so the loader comes first. Its
        // callback reads m_engine only when it runs, which must be after the assignment below.
        m_pictures = std::make_unique<TilePictureLoader>(
            this, [this](std::uint64_t generation, std::int64_t fileID, TileImageRef image,
                         bool final) { m_engine->applyPicture(generation, fileID, image, final); });
        pictures = m_pictures.get();
    }
    m_engine = std::make_unique<SceneEngine>(
        SceneEngine::Services{*m_clockInUse, seams.scheduler ? *seams.scheduler : m_scheduler,
                              pictures, &m_sounds, [this](SceneEngine::Published field) {
                                  changed(field);
                              }});
}

// The pool stops before the engine goes: no picture reaches a destroyed engine.
SceneEngineObject::~SceneEngineObject() {
    // Members are destroyed in reverse order of declaration, so without this reset m_engine would
    // go before m_pictures.
    m_pictures.reset();
}

bool SceneEngineObject::soundsSetting() {
    // A missing key reads as an empty string and so as false, as do "1" and "True".
    return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"))
               .value(QStringLiteral("sounds"))
               .toString() == QStringLiteral("true");
}

void SceneEngineObject::start(const std::vector<MediaItem>& items, ScenePoint drop,
                              SceneSize size) {
    m_engine->setSoundsEnabled(soundsSetting());
    m_engine->start(items, drop, size);
}

void SceneEngineObject::setPictures(
    const std::vector<std::pair<std::int64_t, QImage>>& thumbnails) {
    std::vector<std::pair<std::int64_t, TileImageRef>> framed;
    for (const auto& [fileID, thumbnail] : thumbnails) {
        // Filtering here spares the framing work for null or unwanted thumbnails.
        if (thumbnail.isNull() || !m_engine->wantsPicture(fileID))
            continue;
        QImage tile = TilePictures::framedTile(&thumbnail, m_engine->thumbSide(), false);
        if (!tile.isNull())
            framed.emplace_back(fileID, std::make_shared<TileImage>(TileImage{std::move(tile)}));
    }
    if (!framed.empty())
        m_engine->setPictures(framed);
}

QString SceneEngineObject::stageName() const {
    return QString::fromLatin1(SceneEngine::name(m_engine->stage()));
}

void SceneEngineObject::changed(SceneEngine::Published field) {
    switch (field) {
    case SceneEngine::Published::stage:
        emit stageChanged();
        // isAnimating() has no Published value of its own, so both stage and live announce it.
        emit animatingChanged();
        break;
    case SceneEngine::Published::shown:
        emit shownChanged();
        break;
    case SceneEngine::Published::totals:
        emit totalsChanged();
        break;
    case SceneEngine::Published::endStart:
        emit endStartChanged();
        break;
    case SceneEngine::Published::live:
        emit liveChanged();
        emit animatingChanged();
        break;
    }
}

} // namespace quorrel
