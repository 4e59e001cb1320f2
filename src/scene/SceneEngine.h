#pragma once

#include "catalogue/Category.h"
#include "catalogue/MediaItem.h"
#include "catalogue/MediaKind.h"
#include "organizer/SortedFile.h"
#include "scene/Mulberry.h"
#include "scene/SceneClock.h"
#include "scene/SceneGeometry.h"
#include "scene/SceneLayout.h"
#include "scene/SceneScheduler.h"
#include "scene/SceneStyle.h"
#include "scene/SoundPlayer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorrel {

// A tile's picture, made off the main thread by the picture layer (TilePictures.h). The model
// only hands it on.
struct TileImage;
using TileImageRef = std::shared_ptr<const TileImage>;

// The animation model of one sort as the scene shows it: a tile per sampled file gathers in the
// blob, flies into its category's card and is counted there, with per-card beats (landings,
// bounces, "+n" bubbles, completion) and running totals.
//
// Plain C++, confined to one thread (the main thread). Every time is seconds of the injected
// clock; the frame loop reads it once per frame and passes it to `land`, `markDone`, `isSettled`
// and `step`. Sleeping tasks (launches, the file count, the live window, the finish) wait on the
// injected scheduler. Each scene (`start` ... `reset`) has its own generation: a task or a
// picture of an older scene finds a newer generation and changes nothing. The services must
// outlive the engine; tasks still queued when the engine is destroyed do nothing.
class SceneEngine {
public:
    enum class Stage { idle, collecting, sorting, ending, done };

    struct Totals {
        int files = 0;
        int videos = 0;
        int photos = 0;
        int folders = 0;
        int duplicates = 0;
        bool operator==(const Totals&) const = default;
    };

    struct Bubble {
        double at = 0;
        int n = 0;
        bool operator==(const Bubble&) const = default;
    };

    // Per card: landing times (ascending), bounce starts, the "+n" bubbles (oldest first, at
    // most 4) and when the card was marked complete.
    struct CardBeat {
        std::vector<double> lands;
        std::vector<double> bounces;
        std::vector<Bubble> plus;
        std::optional<double> done;
    };

    struct Arrive {
        double start = std::numeric_limits<double>::infinity();
        double duration = 0;
        ScenePoint from;
        double spin = 0;
    };
    struct Leave {
        double start = 0;
        double duration = 0;
    };
    struct Move {
        Category card;
        int slot = 0;
        double start = 0;
    };
    struct Pack {
        int from = 0;
        double start = 0;
    };
    struct Rename {
        std::string name;
        double at = 0;
    };

    // One sampled file.
    struct Tile {
        std::int64_t fileID = 0;
        MediaKind kind = MediaKind::document;
        TileImageRef image;
        bool hasPicture = false;      // a final picture is set
        Arrive arrive;                // start is infinite until admitted
        std::optional<Leave> leave;   // the flight to the card, once launched
        std::optional<Category> card; // the card it flies to, once launched
        int slot = 0;
        std::optional<Move> from; // a move out of an earlier card (re-filed)
        int rank = 0;             // place in the blob
        std::optional<Pack> pack; // a move inside the blob
        std::optional<Rename> rename;
        bool gone = false;
        bool near = false;
    };

    struct Queued {
        SortedFile file;
        double at = 0;
    };
    // When a launched file is counted, and on which card.
    struct PendingCount {
        double at = 0;
        Category card;
        std::int64_t fileID = 0;
    };
    struct Poof {
        int rank = 0;
        double at = 0;
    };

    // The fields whose changes are announced.
    enum class Published { stage, shown, totals, endStart, live };

    // Makes the pictures of a scene's items off the scene's thread and hands each result back
    // through `SceneEngine::applyPicture` on the scene's thread, tagged with `generation`.
    class PictureSource {
    public:
        virtual ~PictureSource() = default;
        virtual void load(std::uint64_t generation, std::vector<MediaItem> items, int side) = 0;
        // The scene ended: pictures not started yet need not be made.
        virtual void cancel() {}
    };

    struct Services {
        const SceneClock& clock;
        SceneScheduler& scheduler;
        PictureSource* pictures = nullptr; // none: no tile gets a picture of its own
        SoundPlayer* sounds = nullptr;     // none: silent
        std::function<void(Published)> changed = {};
    };

    using CardMapping = std::function<Category(const Category&)>;

    static std::string_view name(Stage stage);

    explicit SceneEngine(Services services);
    SceneEngine(const SceneEngine&) = delete;
    SceneEngine& operator=(const SceneEngine&) = delete;

    // --- A scene's start (set `reduceMotion` and `style` first) ---

    // Begins the scene of a sort's scanned items: the column plan, the sampled tiles and their
    // gathering schedule, then the picture loading and the file count. `drop` is where the
    // tiles come from (the drop point, else 40 points below the blob centre).
    void start(const std::vector<MediaItem>& items, ScenePoint drop, SceneSize size);
    // Back to idle with nothing shown (the application returned to its drop screen).
    void reset();

    static std::vector<MediaItem> pickTiles(const std::vector<MediaItem>& items, int limit);
    static std::vector<MediaItem> sampleEvenly(const std::vector<MediaItem>& items, int k);
    Tile scatter(const MediaItem& item, Mulberry& generator, bool bubble, ScenePoint drop,
                 SceneSize size) const;
    static SceneLayout::Plan planFor(const std::vector<MediaItem>& items, SceneStyle style);

    // A tile's picture is ready: it enters the blob at its place in the gathering schedule.
    void admit(std::size_t index);

    // --- Pictures ---

    // A result of the picture source; dropped when it belongs to an older scene, when the file
    // has no tile, when the tile already has a final picture, or when a provisional picture
    // would replace another one.
    void applyPicture(std::uint64_t generation, std::int64_t fileID, TileImageRef image,
                      bool final);
    // Whether an analysis thumbnail for the file would be used (its tile has no final picture).
    bool wantsPicture(std::int64_t fileID) const;
    // Framed analysis thumbnails (file id → picture): each tile without a final picture takes
    // its own and is admitted.
    void setPictures(const std::vector<std::pair<std::int64_t, TileImageRef>>& pictures);

    // --- Launches and landings ---

    // Queues the analysed files past those already consumed, each at its launch time, and
    // starts the launch task when it is not running. Each file goes to the card `cardFor` names
    // (by default `cardCategory`).
    void enqueue(const std::vector<SortedFile>& analyzed, CardMapping cardFor = {});
    void launch(const SortedFile& file, const Category& card, double now);
    // Counts the files whose landing time has come; once per frame.
    void land(double now);

    // --- The end of a sort ---

    void markDone(const std::unordered_map<Category, int>& finalCounts, double now);
    bool isSettled(double now) const;
    void reconcile(const std::unordered_map<Category, int>& finalCounts);
    void end();
    void fastForward();
    // After `seconds`, unless a new scene began meanwhile: `fastForward` and the stage `done`.
    void finishAfter(double seconds);
    // Springs and pointer parallax of one frame; returns the layout to draw.
    SceneLayout step(const SceneLayout& layout, double now);

    // --- Refined files ---

    // Moves the tiles and counts of the files past `consumedRefines` whose card changed.
    void applyRefines(const std::vector<SortedFile>& refined);

    // --- The frame loop ---

    bool isAnimating() const;
    void keepLive(double seconds);

    // --- Settings the scene view writes ---

    void setReduceMotion(bool on) { m_reduceMotion = on; }
    void setStyle(SceneStyle style) { m_style = style; }
    void setDropPoint(std::optional<ScenePoint> point) { m_dropPoint = point; }
    void setMouse(std::optional<ScenePoint> point) { m_mouse = point; }
    void setSoundsEnabled(bool on) { m_soundsEnabled = on; }

    // --- What the views read ---

    Stage stage() const { return m_stage; }
    const std::vector<Tile>& tiles() const { return m_tiles; }
    const std::unordered_map<std::int64_t, std::size_t>& tileIndex() const { return m_tileIndex; }
    const std::vector<Category>& cards() const { return m_cards; }
    const std::unordered_map<Category, int>& cardTiles() const { return m_cardTiles; }
    const std::unordered_map<Category, int>& shown() const { return m_shown; }
    const Totals& totals() const { return m_totals; }
    std::optional<double> endStart() const { return m_endStart; }
    double collectStart() const { return m_collectStart; }
    double collectEnd() const { return m_collectEnd; }
    const std::deque<Queued>& queue() const { return m_queue; }
    const std::vector<int>& rankOwner() const { return m_rankOwner; }
    int inBlob() const { return m_inBlob; }
    const std::vector<double>& launchTimes() const { return m_launchTimes; }
    int launched() const { return m_launched; }
    double nextSlot() const { return m_nextSlot; }
    int consumed() const { return m_consumed; }
    int consumedRefines() const { return m_consumedRefines; }
    int revealedFiles() const { return m_revealedFiles; }
    int total() const { return m_total; }
    bool reduceMotion() const { return m_reduceMotion; }
    const SceneLayout::Plan& plan() const { return m_plan; }
    SceneStyle style() const { return m_style; }
    std::optional<ScenePoint> dropPoint() const { return m_dropPoint; }
    std::optional<ScenePoint> mouse() const { return m_mouse; }
    std::optional<double> sortStart() const { return m_sortStart; }
    std::optional<Poof> poof() const { return m_poof; }
    const std::unordered_map<Category, SceneRect>& cardRects() const { return m_cardRects; }
    bool live() const { return m_live; }
    const std::unordered_map<Category, CardBeat>& beats() const { return m_beats; }
    const std::vector<PendingCount>& pendingCounts() const { return m_pendingCounts; }
    int thumbSide() const { return m_thumbSide; }
    bool pumping() const { return m_pumping; }
    ScenePoint parallax() const { return m_parallax; }
    std::uint64_t generation() const { return m_generation; }

    // A card's beat, or an empty one.
    const CardBeat& beat(const Category& card) const;

private:
    using Springs = std::array<double, 8>; // x, y, width, height, then their velocities

    void setStage(Stage stage);
    void publish(Published field);
    // Runs `task` after `seconds` unless the engine is gone or, with `scene` true, a newer
    // scene has begun.
    void later(double seconds, bool scene, std::function<void()> task);
    void loadPictures(const std::vector<MediaItem>& items);
    void countFiles();
    void lookLive();
    void pump();
    void clearScene();
    void dropEmptyCard(const Category& card);
    void playPop();
    void playFinish();

    Services m_services;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::uint64_t m_generation = 0;

    Stage m_stage = Stage::idle;
    std::vector<Tile> m_tiles;
    std::unordered_map<std::int64_t, std::size_t> m_tileIndex;
    std::vector<Category> m_cards;
    std::unordered_map<Category, int> m_cardTiles;
    std::unordered_map<Category, int> m_shown;
    Totals m_totals;
    std::optional<double> m_endStart;
    double m_collectStart = 0;
    double m_collectEnd = 0;
    // Files waiting for their departure, soonest first; they leave from the front.
    std::deque<Queued> m_queue;
    std::vector<int> m_rankOwner;
    int m_inBlob = 0;
    std::vector<double> m_launchTimes;
    int m_launched = 0;
    double m_nextSlot = 0;
    int m_consumed = 0;
    int m_consumedRefines = 0;
    int m_revealedFiles = 0;
    int m_total = 0;
    bool m_reduceMotion = false;
    SceneLayout::Plan m_plan;
    SceneStyle m_style = SceneStyle::bubble;
    std::optional<ScenePoint> m_dropPoint;
    std::optional<ScenePoint> m_mouse;
    std::optional<double> m_sortStart;
    std::optional<Poof> m_poof;
    std::unordered_map<Category, SceneRect> m_cardRects;
    bool m_live = false;
    double m_liveUntil = 0;
    std::unordered_map<Category, CardBeat> m_beats;
    std::vector<PendingCount> m_pendingCounts;
    Mulberry m_rhythm{7};
    int m_thumbSide = 120;
    bool m_pumping = false;
    CardMapping m_cardMapping;
    std::unordered_map<Category, Springs> m_springs;
    ScenePoint m_parallax;
    double m_lastSpring = 0;
    // The card each launched file is counted on, so that a re-filed file moves its count even
    // when it has no tile.
    std::unordered_map<std::int64_t, Category> m_fileCards;
    bool m_soundsEnabled = false;
    double m_lastPop = 0;
};

} // namespace quorrel
