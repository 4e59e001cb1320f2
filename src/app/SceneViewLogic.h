#pragma once

#include "app/SortSession.h"
#include "catalogue/Category.h"
#include "kit/Spring.h"
#include "organizer/SortRun.h"
#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorrel {

// The sort scene's reactions to the application state and to the user, without any drawing:
// which engine operation each change of the state calls, what one frame computes, when the end
// of a sort finishes, which card the pointer hovers, what a drop does. The view (SceneView)
// wires it to the sort session and the window's frames; tests drive it with a fake state and clock.
// Main thread only.
class SceneViewLogic {
public:
    // What the scene reads of the application state and asks of it.
    class State {
    public:
        virtual ~State() = default;
        virtual SortSession::Phase phase() const = 0;
        virtual const std::vector<MediaItem>& items() const = 0;
        virtual const std::vector<SortedFile>& analyzed() const = 0;
        virtual const std::vector<SortedFile>& refined() const = 0;
        virtual bool pass1Done() const = 0;
        virtual std::unordered_map<Category, int> categoryCounts() const = 0;
        virtual const std::optional<SortRun>& run() const = 0;
        // The bitmap form of a file's thumbnail; none when it has none.
        virtual TileImageRef thumbnail(std::int64_t fileID) const = 0;
        virtual void start(const QList<QUrl>& sources) = 0;
        virtual void refile(std::int64_t fileID, const Category& target) = 0;
    };

    // The file-name label shown over a finished card.
    struct Peek {
        std::string name;
        ScenePoint center;
    };

    SceneViewLogic(SceneEngine& engine, State& state);

    // The system's reduce-motion setting and the stored style, read when a scene starts.
    bool systemReduceMotion = false;
    SceneStyle style = SceneStyle::bubble;
    // View state shared with the result bar and panel.
    bool targeted = false;
    bool showList = false;
    std::optional<Category> focus;
    std::optional<Category> hoveredCard;
    std::optional<ScenePoint> pointer;
    SceneSize size{1280, 800};

    // Reactions to the state, called with the new value when it changes.
    void itemsChanged(int count);
    void analyzedChanged(int oldCount, int newCount);
    void refinedChanged();
    void phaseChanged(SortSession::Phase phase);
    void stageChanged() { updateHover(); }
    void showListChanged(bool on);

    // The pointer inside the scene at `p`, or outside (none).
    void pointerMoved(std::optional<ScenePoint> p);
    void updateHover();

    // Whether the window's frames must run.
    bool running() const { return m_engine.isAnimating() || targeted || hoverMoving(); }
    // One frame at `now` for a view of `viewSize`: the layout it draws, after the engine's
    // springs and the cards' hover springs have moved.
    SceneLayout frame(SceneSize viewSize, double now);
    // How far a card is lifted by the hover, 0 at rest to 1 hovered (a spring that may
    // overshoot a little; it jumps with reduce motion). Its fan of pictures enters and leaves
    // with the same value.
    double hoverLevel(const Category& card) const;
    // Whether a card's hover spring is still moving.
    bool hoverMoving() const;
    // After a frame: landings, completion, and the end of the sort.
    void tick(double now);
    // Points of blur over the whole frame at the end of a sort.
    double endBlur(double now) const;
    // Whether the end line is shown.
    bool showsEndLine() const;

    // Cards and drops.
    void openCard(const Category& card);
    bool dropOnCard(const QStringList& texts, const Category& card);
    bool dropFolders(const QList<QUrl>& urls, ScenePoint location);
    std::optional<Peek> peek(const SceneLayout& layout) const;
    std::vector<TileImageRef> fan(const Category& card) const;

    // A dropped text read as a file id: an optional sign and decimal digits only.
    static std::optional<std::int64_t> fileIdFromText(const QString& text);
    // The file URLs of a drop's text/uri-list (local files only, in order).
    static QList<QUrl> fileUrlsFromUriList(const QByteArray& uriList);

private:
    void startScene(int count);
    void finishScene();
    void stepHover(double now);

    SceneEngine& m_engine;
    State& m_state;
    // The hover springs of the cards that are hovered or still moving.
    std::unordered_map<Category, Spring> m_hover;
    double m_lastHoverStep = 0;
};

} // namespace quorrel
