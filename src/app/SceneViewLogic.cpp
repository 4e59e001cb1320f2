/*
 * Turns changes of the sort's state, pointer moves and drops into calls on the scene engine, and
 * works out the hover, blur and labels that go with them. New items start a scene; analyzed files
 * are queued and then given their pictures. `frame` stores the view size, builds the layout, moves
 * the hover springs and steps the engine. `tick`, meant to follow it, lands tiles and begins the
 * ending once the first pass is done and the engine has settled. `updateHover` picks the hovered
 * card from the stage, the list flag and the pointer, and the springs and the peek label then read
 * it.
 */
#include "app/SceneViewLogic.h"

#include "scene/CardCategory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorrel {

namespace {

// The blob's resting place before the first scene, for a drop point when there is none.
constexpr double dropBelowBlob = 40;
// Tied to the numbers in `endBlur`: the blur is gone 0.95 + 3.25 + 0.5 = 4.7 seconds after the end
// starts, so change them together.
constexpr double finishSeconds = 4.7;
constexpr double finishSecondsStill = 0.3;
constexpr double hoverLiveSeconds = 0.6;
constexpr double hoverResponse = 0.35;
constexpr double hoverDamping = 0.7;

} // namespace

SceneViewLogic::SceneViewLogic(SceneEngine& engine, State& state)
    : m_engine(engine), m_state(state) {}

void SceneViewLogic::itemsChanged(int count) {
    startScene(count);
}

void SceneViewLogic::startScene(int count) {
    if (count < 1 || m_state.phase() != SortSession::Phase::Sorting)
        return;
    // This class hands both to the engine here and nowhere else, so a change to either field waits
    // for the next scene. `endBlur` and `finishScene` read `systemReduceMotion` directly instead.
    m_engine.setReduceMotion(systemReduceMotion);
    m_engine.setStyle(style);
    ScenePoint drop;
    if (auto point = m_engine.dropPoint()) {
        drop = *point;
    } else {
        // A layout with no tiles or cards is built just to learn where the blob sits at this size.
        // With its centre at y 300 the drop point lands at y 340.
        const SceneLayout empty = SceneLayout::make(size, 0, {}, {}, false, SceneLayout::Plan{});
        drop = {empty.blobCenter.x, empty.blobCenter.y + dropBelowBlob};
    }
    m_engine.start(m_state.items(), drop, size);
}

void SceneViewLogic::analyzedChanged(int oldCount, int newCount) {
    const auto& analyzed = m_state.analyzed();
    m_engine.enqueue(analyzed, &cardCategory);
    // Counts of 10 and then 13 give the last 3 entries. A falling count gives 0, and the upper
    // bound keeps `end() - fresh` inside the list when the counts run ahead of it.
    const int fresh = std::clamp(newCount - oldCount, 0, static_cast<int>(analyzed.size()));
    std::vector<std::pair<std::int64_t, TileImageRef>> pictures;
    for (auto it = analyzed.end() - fresh; it != analyzed.end(); ++it) {
        auto found = m_engine.tileIndex().find(it->id);
        // Files without a tile, or whose tile has its picture already, are passed over before a
        // thumbnail is asked for.
        if (found == m_engine.tileIndex().end() || m_engine.tiles()[found->second].hasPicture)
            continue;
        if (TileImageRef image = m_state.thumbnail(it->id))
            pictures.emplace_back(it->id, std::move(image));
    }
    if (!pictures.empty())
        m_engine.setPictures(pictures);
}

void SceneViewLogic::refinedChanged() {
    m_engine.applyRefines(m_state.refined());
}

void SceneViewLogic::phaseChanged(SortSession::Phase phase) {
    if (phase != SortSession::Phase::Drop)
        return;
    m_engine.reset();
    showList = false;
    focus.reset();
    // Comes last because it reads the stage and `showList`, both touched just above.
    updateHover();
}

void SceneViewLogic::showListChanged(bool on) {
    showList = on;
    updateHover();
}

void SceneViewLogic::pointerMoved(std::optional<ScenePoint> p) {
    pointer = p;
    m_engine.setMouse(p);
    updateHover();
}

// Has to run after a change of the stage, `showList` or `pointer`. If the scene is not done, the
// list is open or the pointer is outside, the candidate stays empty and a card hovered until then
// is let go.
void SceneViewLogic::updateHover() {
    std::optional<Category> candidate;
    if (m_engine.stage() == SceneEngine::Stage::done && !showList && pointer) {
        // The first card met in card order, so that overlapping frames answer the same way
        // every time.
        for (const Category& card : m_engine.cards()) {
            auto rect = m_engine.cardRects().find(card);
            if (rect != m_engine.cardRects().end() && rect->second.contains(*pointer)) {
                candidate = card;
                break;
            }
        }
    }
    if (candidate == hoveredCard)
        return;
    hoveredCard = candidate;
    // Reached on leaving a card as well as on entering one, so the spring's way down gets its time
    // too. Moves within one card return above.
    m_engine.keepLive(hoverLiveSeconds);
}

SceneLayout SceneViewLogic::frame(SceneSize viewSize, double now) {
    size = viewSize;
    const auto stage = m_engine.stage();
    const bool settled = stage == SceneEngine::Stage::ending || stage == SceneEngine::Stage::done;
    const SceneLayout layout =
        SceneLayout::make(viewSize, static_cast<int>(m_engine.tiles().size()), m_engine.cards(),
                          m_engine.cardTiles(), settled, m_engine.plan());
    stepHover(now);
    return m_engine.step(layout, now);
}

void SceneViewLogic::stepHover(double now) {
    // Springs that were at rest start from this frame, however long the frames were paused.
    bool moving = false;
    for (const auto& [card, spring] : m_hover)
        moving = moving || spring.value() != spring.target() || spring.velocity() != 0;
    // The test above runs before the targets change, so a card hovered since the last frame still
    // counts as at rest. With the last step at 10.0 and this one at 25.0, resting springs get 0
    // rather than a leap of 15 seconds.
    const double dt = moving ? now - m_lastHoverStep : 0;
    m_lastHoverStep = now;
    // An existing spring is kept with its value and speed, so a card entered again on its way down
    // turns back from where it is.
    if (hoveredCard)
        m_hover.try_emplace(*hoveredCard, hoverResponse, hoverDamping);
    for (auto it = m_hover.begin(); it != m_hover.end();) {
        Spring& spring = it->second;
        spring.setTarget(it->first == hoveredCard ? 1 : 0);
        if (m_engine.reduceMotion())
            spring.jump(spring.target());
        spring.step(dt);
        // The exact comparisons of value and target, here and in `hoverMoving`, need a spring to
        // land on its target; a tiny remainder would keep the frames running.
        if (spring.isSettled())
            spring.jump(spring.target());
        // Dropping the entry changes nothing on screen, since `hoverLevel` answers 0 for a card
        // without a spring.
        if (spring.value() == 0 && spring.target() == 0)
            it = m_hover.erase(it);
        else
            ++it;
    }
}

double SceneViewLogic::hoverLevel(const Category& card) const {
    auto found = m_hover.find(card);
    return found == m_hover.end() ? 0 : found->second.value();
}

bool SceneViewLogic::hoverMoving() const {
    // The spring is made in `stepHover`, inside a frame. Until then this answer makes `running`
    // ask for that frame.
    if (hoveredCard && !m_hover.contains(*hoveredCard))
        return true;
    for (const auto& [card, spring] : m_hover)
        if (spring.value() != (card == hoveredCard ? 1 : 0) || spring.velocity() != 0)
            return true;
    return false;
}

void SceneViewLogic::tick(double now) {
    using Stage = SceneEngine::Stage;
    m_engine.land(now);
    const bool pass1Done = m_state.pass1Done();
    if (pass1Done && (m_engine.stage() == Stage::sorting || m_engine.stage() == Stage::collecting))
        m_engine.markDone(m_state.categoryCounts(), now);
    // The stage is read afresh, as the calls above may have moved it on. The final counts go in
    // before `end`, and `finishScene` follows it because the finishing task acts on a scene that
    // is ending.
    if (m_engine.stage() == Stage::sorting && pass1Done && m_engine.isSettled(now)) {
        m_engine.reconcile(m_state.categoryCounts());
        m_engine.end();
        finishScene();
    }
}

void SceneViewLogic::finishScene() {
    // The engine's finishing task belongs to this scene: a scene reset or restarted during the
    // wave drops it, and it only acts while the scene still ends.
    m_engine.finishAfter(systemReduceMotion ? finishSecondsStill : finishSeconds);
}

double SceneViewLogic::endBlur(double now) const {
    const auto start = m_engine.endStart();
    if (!start || m_engine.stage() != SceneEngine::Stage::ending || systemReduceMotion)
        return 0;
    // The blur waits 0.95 seconds, rises to 8 in half a second, holds, and fades in another half.
    // At 1.2 seconds x is 0.25 and the blur 4; at 2 seconds it is 8; at 4.45 seconds x is 3.5 and
    // it is 4 again. The `max` holds it at 0 for later frames.
    const double x = now - *start - 0.95;
    if (x < 0)
        return 0;
    if (x < 0.5)
        return 16 * x;
    if (x <= 3.25)
        return 8;
    return 8 * std::max(0.0, 1 - 2 * (x - 3.25));
}

bool SceneViewLogic::showsEndLine() const {
    return m_engine.endStart() && m_engine.stage() == SceneEngine::Stage::ending &&
           !systemReduceMotion;
}

void SceneViewLogic::openCard(const Category& card) {
    if (m_engine.stage() != SceneEngine::Stage::done)
        return;
    focus = card;
    // Opening the list also ends the hover, through `updateHover`.
    showListChanged(true);
}

std::optional<std::int64_t> SceneViewLogic::fileIdFromText(const QString& text) {
    const QString digits =
        text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // Checked by hand because `toLongLong` accepts surrounding spaces. "-12" passes, while " 5"
    // and "+-3" do not.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // With digits assured, this catches overflow: "9223372036854775808" is one too large and gives
    // none.
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

bool SceneViewLogic::dropOnCard(const QStringList& texts, const Category& card) {
    if (m_engine.stage() != SceneEngine::Stage::done)
        return false;
    for (const QString& text : texts)
        if (auto id = fileIdFromText(text))
            m_state.refile(*id, card);
    // True means that the scene took the drop; texts that are not ids were skipped.
    return true;
}

QList<QUrl> SceneViewLogic::fileUrlsFromUriList(const QByteArray& uriList) {
    QList<QUrl> urls;
    for (const QByteArray& raw : uriList.split('\n')) {
        // Trimming also removes the carriage return of CRLF line ends. Lines starting with "#" are
        // comments in this format.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() &&
            (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            urls.append(url);
    }
    return urls;
}

bool SceneViewLogic::dropFolders(const QList<QUrl>& urls, ScenePoint location) {
    // Set before `start`, so that `startScene` can find the point when the new items arrive.
    m_engine.setDropPoint(location);
    const auto phase = m_state.phase();
    if (phase != SortSession::Phase::Drop && phase != SortSession::Phase::Done)
        return false;
    m_state.start(urls);
    return !urls.isEmpty();
}

std::optional<SceneViewLogic::Peek> SceneViewLogic::peek(const SceneLayout& layout) const {
    if (!pointer || !hoveredCard)
        return std::nullopt;
    const Category& card = *hoveredCard;
    auto rect = layout.cards.find(card);
    auto thumb = layout.thumb.find(card);
    auto perRow = layout.perRow.find(card);
    if (rect == layout.cards.end() || thumb == layout.thumb.end() || perRow == layout.perRow.end())
        return std::nullopt;
    const SceneRect& r = rect->second;
    const double t = thumb->second;
    // Reverses the card's grid, which begins 10 right of and 30 below its corner with cells `t +
    // 3` apart. With t 40, a pointer 90 right and 50 below that start gives 90 / 43 and 50 / 43,
    // so column 2 and row 1; at 6 per row that is slot 8. The gap after a tile counts as part of
    // it.
    const double colQ = (pointer->x - r.x - 10) / (t + 3);
    const double rowQ = (pointer->y - r.y - 30) / (t + 3);
    // Both tests must precede the casts, since converting a NaN, an infinity or a value too large
    // for `long` is undefined.
    if (!std::isfinite(colQ) || !std::isfinite(rowQ))
        return std::nullopt;
    if (std::abs(colQ) > 1e9 || std::abs(rowQ) > 1e9)
        return std::nullopt;
    const long column = static_cast<long>(std::trunc(colQ));
    const long row = static_cast<long>(std::trunc(rowQ));
    // Truncation goes toward zero, so a position slightly above the grid would read as row 0; the
    // comparison with `r.y + 30` rules that out.
    if (column < 0 || column >= perRow->second || row < 0 || pointer->y <= r.y + 30)
        return std::nullopt;
    const long slot = row * perRow->second + column;
    const SceneEngine::Tile* found = nullptr;
    for (const auto& tile : m_engine.tiles())
        if (tile.card == card && tile.slot == slot) {
            found = &tile;
            break;
        }
    if (!found || !m_state.run())
        return std::nullopt;
    const SortedFile* file = nullptr;
    for (const auto& entry : m_state.run()->files)
        if (entry.id == found->fileID) {
            file = &entry;
            break;
        }
    if (!file)
        return std::nullopt;
    auto position = layout.slotPosition(card, static_cast<int>(slot));
    if (!position)
        return std::nullopt;
    const std::string& path = file->relativePath;
    const auto slash = path.rfind('/');
    // The label's centre sits 16 above the tile's top edge: a tile centred at y 100 with side 40
    // gives 100 - 20 - 16 = 64.
    return Peek{slash == std::string::npos ? path : path.substr(slash + 1),
                {position->center.x, position->center.y - position->side / 2 - 16}};
}

std::vector<TileImageRef> SceneViewLogic::fan(const Category& card) const {
    std::vector<const SceneEngine::Tile*> tiles;
    for (const auto& tile : m_engine.tiles())
        if (tile.card == card && tile.hasPicture)
            tiles.push_back(&tile);
    // Highest slots first; tiles of equal slot keep the engine's order.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const auto* a, const auto* b) { return a->slot > b->slot; });
    std::vector<TileImageRef> images;
    // Looks at the first three tiles at most. One whose image is null is left out and not
    // replaced, so the fan may be shorter.
    for (std::size_t i = 0; i < tiles.size() && i < 3; ++i)
        if (tiles[i]->image)
            images.push_back(tiles[i]->image);
    return images;
}

} // namespace quorrel
