#pragma once

#include "scene/CanberraSounds.h"
#include "scene/QtSceneScheduler.h"
#include "scene/SceneClock.h"
#include "scene/SceneEngine.h"
#include "scene/TilePictureLoader.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorrel {

// The scene model in the application: one `SceneEngine` on the steady clock, the event loop's
// timers, the picture pool and the system sounds, with its announced fields as Qt properties.
// The scene view drives it through `engine()` and the helpers below; the drawing layer reads
// `engine()` on every frame. Main thread only.
class SceneEngineObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)
    Q_PROPERTY(bool hasEndStart READ hasEndStart NOTIFY endStartChanged)
    Q_PROPERTY(int files READ files NOTIFY totalsChanged)
    Q_PROPERTY(int videos READ videos NOTIFY totalsChanged)
    Q_PROPERTY(int photos READ photos NOTIFY totalsChanged)
    Q_PROPERTY(int folders READ folders NOTIFY totalsChanged)
    Q_PROPERTY(int duplicates READ duplicates NOTIFY totalsChanged)

public:
    // What a test puts in place of the steady clock, the event loop's timers and the picture
    // pool; each one left null is the object's own. They must outlive the object.
    struct Seams {
        const SceneClock* clock = nullptr;
        SceneScheduler* scheduler = nullptr;
        SceneEngine::PictureSource* pictures = nullptr;
    };

    explicit SceneEngineObject(QObject* parent = nullptr);
    SceneEngineObject(QObject* parent, Seams seams);
    ~SceneEngineObject() override;

    SceneEngine& engine() { return *m_engine; }
    const SceneEngine& engine() const { return *m_engine; }
    const SceneClock& clock() const { return *m_clockInUse; }

    // Starts a scene, first reading the "sounds" setting.
    void start(const std::vector<MediaItem>& items, ScenePoint drop, SceneSize size);
    // Frames the analysis thumbnails of tiles that still want a picture and hands them over.
    void setPictures(const std::vector<std::pair<std::int64_t, QImage>>& thumbnails);
    // The "sounds" setting: true only for the text "true".
    static bool soundsSetting();

    QString stageName() const;
    bool live() const { return m_engine->live(); }
    bool isAnimating() const { return m_engine->isAnimating(); }
    bool hasEndStart() const { return m_engine->endStart().has_value(); }
    int files() const { return m_engine->totals().files; }
    int videos() const { return m_engine->totals().videos; }
    int photos() const { return m_engine->totals().photos; }
    int folders() const { return m_engine->totals().folders; }
    int duplicates() const { return m_engine->totals().duplicates; }

signals:
    void stageChanged();
    void shownChanged();
    void totalsChanged();
    void endStartChanged();
    void liveChanged();
    void animatingChanged();

private:
    void changed(SceneEngine::Published field);

    SteadySceneClock m_clock;
    QtSceneScheduler m_scheduler{this};
    const SceneClock* m_clockInUse = &m_clock;
    CanberraSounds m_sounds;
    std::unique_ptr<TilePictureLoader> m_pictures;
    std::unique_ptr<SceneEngine> m_engine;
};

} // namespace quorrel
