#include "scene/SceneEngine.h"

#include "catalogue/FileGroup.h"
#include "kit/Spring.h"
#include "scene/CardCategory.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorrel {

namespace {

// The card springs: a response of 0.45 s with a damping ratio of 0.6, stepped once per frame
// (velocity first, then position) so that a frame moves the card by exactly one such step.
const Spring cardSpring(0.45, 0.6);

bool isFinite(double value) {
    return std::isfinite(value);
}

// A fixed order over categories: the case, then the payload (enumeration order, custom names
// as strings).
bool categoryBefore(const Category& a, const Category& b) {
    if (a.which() != b.which())
        return a.which() < b.which();
    if (auto theme = a.themeValue())
        return *theme < *b.themeValue();
    if (auto video = a.videoValue())
        return *video < *b.videoValue();
    if (auto name = a.customName())
        return *name < *b.customName();
    if (auto group = a.filesValue())
        return *group < *b.filesValue();
    return false;
}

template <class Map> int valueOr(const Map& map, const Category& key, int fallback) {
    auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

} // namespace

std::string_view SceneEngine::name(Stage stage) {
    switch (stage) {
    case Stage::idle:
        return "idle";
    case Stage::collecting:
        return "collecting";
    case Stage::sorting:
        return "sorting";
    case Stage::ending:
        return "ending";
    case Stage::done:
        return "done";
    }
    return "idle";
}

SceneEngine::SceneEngine(Services services) : m_services(std::move(services)) {}

const SceneEngine::CardBeat& SceneEngine::beat(const Category& card) const {
    static const CardBeat empty;
    auto found = m_beats.find(card);
    return found == m_beats.end() ? empty : found->second;
}

void SceneEngine::publish(Published field) {
    if (m_services.changed)
        m_services.changed(field);
}

void SceneEngine::setStage(Stage stage) {
    if (m_stage == stage)
        return;
    m_stage = stage;
    publish(Published::stage);
}

void SceneEngine::later(double seconds, bool scene, std::function<void()> task) {
    std::weak_ptr<int> alive = m_alive;
    std::uint64_t generation = m_generation;
    m_services.scheduler.after(seconds, [this, alive, generation, scene, task = std::move(task)] {
        if (alive.expired() || (scene && generation != m_generation))
            return;
        task();
    });
}

// --- Start ---

SceneLayout::Plan SceneEngine::planFor(const std::vector<MediaItem>& items, SceneStyle style) {
    bool hasPhoto = false;
    bool hasAV = false;
    std::set<FileGroup> groupSet;
    for (const MediaItem& item : items) {
        hasPhoto = hasPhoto || item.kind == MediaKind::photo;
        hasAV = hasAV || item.kind == MediaKind::video || item.kind == MediaKind::audio;
        if (item.kind == MediaKind::document)
            groupSet.insert(fileGroupOf(item.url));
    }
    const int groups = static_cast<int>(groupSet.size());
    const int weight = 8 * hasPhoto + 3 * hasAV + groups;
    const auto n = items.size();
    SceneLayout::Plan plan;
    plan.style = style;
    if (style == SceneStyle::closeUp) {
        if (hasPhoto && groups > 0) {
            plan.columns = 4;
            plan.spans = {
                {"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Audio", {2, 3}}, {"Files", {2, 3}}};
        } else if (hasPhoto && hasAV && n >= 151) {
            plan.columns = 3;
            plan.spans = {{"Photos", {0, 1}}, {"Videos", {2}}, {"Audio", {2}}};
        } else {
            plan.columns = (n >= 151 || weight >= 9) ? 3 : 2;
        }
    } else {
        plan.columns = 4;
        if (hasPhoto && (groups > 0 || hasAV))
            plan.spans = {
                {"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Audio", {3}}, {"Files", {2, 3}}};
    }
    return plan;
}

std::vector<MediaItem> SceneEngine::sampleEvenly(const std::vector<MediaItem>& items, int k) {
    if (k <= 0)
        return {};
    if (static_cast<std::size_t>(k) >= items.size())
        return items;
    std::vector<MediaItem> result;
    result.reserve(static_cast<std::size_t>(k));
    const double step = static_cast<double>(items.size()) / k;
    for (int i = 0; i < k; ++i)
        result.push_back(items[static_cast<std::size_t>(std::floor(i * step))]);
    return result;
}

std::vector<MediaItem> SceneEngine::pickTiles(const std::vector<MediaItem>& items, int limit) {
    std::vector<MediaItem> media;
    std::vector<MediaItem> documents;
    for (const MediaItem& item : items)
        (item.kind == MediaKind::document ? documents : media).push_back(item);
    const int mediaCount = static_cast<int>(media.size());
    const int documentCount = static_cast<int>(documents.size());
    const int quota =
        media.empty() ? limit : std::min(std::max(limit - mediaCount, limit / 4), documentCount);
    std::vector<MediaItem> result = sampleEvenly(media, limit - quota);
    std::vector<MediaItem> docs = sampleEvenly(documents, quota);
    result.insert(result.end(), docs.begin(), docs.end());
    return result;
}

SceneEngine::Tile SceneEngine::scatter(const MediaItem& item, Mulberry& generator, bool bubble,
                                       ScenePoint drop, SceneSize size) const {
    double u1 = generator.next();
    double u2 = generator.next();
    double u3 = generator.next();
    ScenePoint from{drop.x + (u1 - 0.5) * 90, drop.y + (u2 - 0.5) * 90};
    double duration = 0.6 + 0.3 * u3;
    double amplitude = 50;
    bool near = false;
    if (bubble) {
        double u4 = generator.next();
        double t = generator.next();
        switch (static_cast<int>(std::floor(4 * u4))) {
        case 0:
            from = {t * size.width, -50};
            break;
        case 1:
            from = {size.width + 50, t * size.height};
            break;
        case 2:
            from = {t * size.width, size.height + 50};
            break;
        default:
            from = {-50, t * size.height};
            break;
        }
        duration = 1 + 0.6 * generator.next();
        near = generator.next() < 0.12;
        amplitude = 140;
    }
    double spin = amplitude * (generator.next() - 0.5);
    Tile tile;
    tile.fileID = item.id;
    tile.kind = item.kind;
    tile.arrive = {std::numeric_limits<double>::infinity(), m_reduceMotion ? 0.01 : duration, from,
                   spin};
    tile.near = near && !m_reduceMotion;
    return tile;
}

void SceneEngine::clearScene() {
    ++m_generation;
    m_queue.clear();
    m_consumed = 0;
    m_consumedRefines = 0;
    m_tiles.clear();
    m_tileIndex.clear();
    m_launchTimes.clear();
    m_rankOwner.clear();
    m_launched = 0;
    m_inBlob = 0;
    m_cards.clear();
    m_cardTiles.clear();
    m_shown.clear();
    m_totals = {};
    m_endStart.reset();
    m_beats.clear();
    m_pendingCounts.clear();
    m_springs.clear();
    m_sortStart.reset();
    m_poof.reset();
    m_fileCards.clear();
    if (m_services.pictures != nullptr)
        m_services.pictures->cancel();
    // The launch task of the scene before finds a newer generation and stops; the next
    // `enqueue` starts one for this scene.
    m_pumping = false;
}

void SceneEngine::start(const std::vector<MediaItem>& items, ScenePoint drop, SceneSize size) {
    clearScene();
    m_total = static_cast<int>(items.size());
    m_plan = planFor(items, m_style);
    const bool bubble = m_style == SceneStyle::bubble;
    std::vector<MediaItem> picked = pickTiles(items, bubble ? 160 : 180);
    const int k = static_cast<int>(picked.size());

    const double now = m_services.clock.now();
    double length = 0;
    if (!m_reduceMotion)
        length = bubble ? std::min(k / 90.0 + 1.2, 3.2) : std::min(k / 160.0 + 0.9, 2.2);

    Mulberry generator(11);
    m_tiles.reserve(picked.size());
    for (const MediaItem& item : picked)
        m_tiles.push_back(scatter(item, generator, bubble, drop, size));
    m_collectStart = now + 0.1;
    m_launchTimes.resize(picked.size());
    for (int j = 0; j < k; ++j)
        m_launchTimes[j] = m_collectStart + j * length / std::max(k, 1) + 0.12 * generator.next();

    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tileIndex[m_tiles[i].fileID] = i;
    m_rankOwner.assign(picked.size(), 0);
    m_collectEnd = m_collectStart + length + 1.0;
    m_rhythm = Mulberry(7);
    m_revealedFiles = 0;
    m_nextSlot = m_collectEnd;
    m_stage = Stage::collecting;
    for (Published field :
         {Published::stage, Published::shown, Published::totals, Published::endStart})
        publish(field);

    loadPictures(picked);
    countFiles();
}

void SceneEngine::reset() {
    clearScene();
    m_plan = {};
    m_dropPoint.reset();
    m_stage = Stage::idle;
    for (Published field :
         {Published::stage, Published::shown, Published::totals, Published::endStart})
        publish(field);
}

void SceneEngine::admit(std::size_t index) {
    if (index >= m_tiles.size())
        return;
    Tile& tile = m_tiles[index];
    if (isFinite(tile.arrive.start) || m_launched >= static_cast<int>(m_launchTimes.size()) ||
        m_stage == Stage::ending || m_stage == Stage::done)
        return;
    tile.arrive.start = std::max(m_services.clock.now(), m_launchTimes[m_launched]);
    m_launched += 1;
    tile.rank = m_inBlob;
    m_rankOwner[m_inBlob] = static_cast<int>(index);
    m_inBlob += 1;
}

bool SceneEngine::isAnimating() const {
    return m_stage == Stage::collecting || m_stage == Stage::sorting || m_stage == Stage::ending ||
           m_live;
}

void SceneEngine::keepLive(double seconds) {
    m_liveUntil = std::max(m_liveUntil, m_services.clock.now() + seconds);
    if (m_live)
        return;
    m_live = true;
    publish(Published::live);
    // The live window belongs to the view (hover, moved tiles), not to one scene: it outlasts a
    // reset.
    later(m_liveUntil - m_services.clock.now() + 0.02, false, [this] { lookLive(); });
}

void SceneEngine::lookLive() {
    const double now = m_services.clock.now();
    if (now < m_liveUntil) {
        later(m_liveUntil - now + 0.02, false, [this] { lookLive(); });
        return;
    }
    m_live = false;
    publish(Published::live);
}

// --- Pictures ---

void SceneEngine::loadPictures(const std::vector<MediaItem>& items) {
    m_thumbSide = items.size() <= 300 ? 120 : 72;
    std::vector<MediaItem> ordered;
    ordered.reserve(items.size());
    for (const MediaItem& item : items)
        if (item.kind == MediaKind::photo)
            ordered.push_back(item);
    for (const MediaItem& item : items)
        if (item.kind != MediaKind::photo)
            ordered.push_back(item);
    if (m_services.pictures != nullptr && !ordered.empty())
        m_services.pictures->load(m_generation, std::move(ordered), m_thumbSide);
}

void SceneEngine::applyPicture(std::uint64_t generation, std::int64_t fileID, TileImageRef image,
                               bool final) {
    if (generation != m_generation || !image)
        return;
    auto found = m_tileIndex.find(fileID);
    if (found == m_tileIndex.end())
        return;
    Tile& tile = m_tiles[found->second];
    if (tile.hasPicture || (tile.image && !final))
        return;
    tile.image = std::move(image);
    tile.hasPicture = final;
    admit(found->second);
}

bool SceneEngine::wantsPicture(std::int64_t fileID) const {
    auto found = m_tileIndex.find(fileID);
    return found != m_tileIndex.end() && !m_tiles[found->second].hasPicture;
}

void SceneEngine::setPictures(const std::vector<std::pair<std::int64_t, TileImageRef>>& pictures) {
    for (const auto& [fileID, image] : pictures) {
        if (!image || !wantsPicture(fileID))
            continue;
        std::size_t index = m_tileIndex.at(fileID);
        m_tiles[index].image = image;
        m_tiles[index].hasPicture = true;
        admit(index);
    }
}

void SceneEngine::countFiles() {
    if (m_stage != Stage::collecting && m_stage != Stage::sorting)
        return;
    const double now = m_services.clock.now();
    double arrived = 1;
    if (!m_tiles.empty()) {
        int count = 0;
        for (const Tile& tile : m_tiles)
            if (now >= tile.arrive.start + 0.8 * tile.arrive.duration)
                ++count;
        arrived = static_cast<double>(count) / static_cast<double>(m_tiles.size());
    }
    double span = m_collectEnd - m_collectStart;
    double timed = std::min((now - m_collectStart) / (span < 0.01 ? 0.01 : span), 1.0);
    double share = std::max(arrived, timed);
    int files = static_cast<int>(std::lround(m_total * share));
    if (share >= 1)
        files = m_total;
    if (files != m_totals.files) {
        m_totals.files = files;
        publish(Published::totals);
    }
    if (share < 1)
        later(0.04, true, [this] { countFiles(); });
}

// --- Launches and landings ---

void SceneEngine::enqueue(const std::vector<SortedFile>& analyzed, CardMapping mapping) {
    const int count = static_cast<int>(analyzed.size());
    if (m_consumed >= count)
        return;
    double gap = 0;
    if (!m_reduceMotion)
        gap = std::clamp(6.0 / std::max(m_total, 1), 0.004, 0.12);
    const double now = m_services.clock.now();
    for (int p = m_consumed; p < count; ++p) {
        double at = std::max(now, m_nextSlot);
        m_queue.push_back({analyzed[p], at});
        double u1 = m_rhythm.next();
        double u2 = m_rhythm.next();
        double offset = u2 < 0.22 ? 0 : (0.35 + 1.3 * u1) * gap;
        if (p < 3 && !m_reduceMotion)
            offset += 0.55 - 0.12 * p;
        m_nextSlot = at + offset;
    }
    m_consumed = count;
    m_cardMapping = mapping ? std::move(mapping) : CardMapping(&cardCategory);
    // The launch task starts on a later turn of the event loop, so that the pictures the same
    // files bring are set before any of them leaves.
    if (!m_pumping) {
        m_pumping = true;
        later(0, true, [this] { pump(); });
    }
}

void SceneEngine::pump() {
    while (!m_queue.empty()) {
        double now = m_services.clock.now();
        if (m_queue.front().at > now) {
            later(m_queue.front().at - now, true, [this] { pump(); });
            return;
        }
        auto due = std::find_if(m_queue.begin(), m_queue.end(),
                                [&](const Queued& entry) { return entry.at > now + 0.016; });
        std::vector<Queued> batch(std::make_move_iterator(m_queue.begin()),
                                  std::make_move_iterator(due));
        m_queue.erase(m_queue.begin(), due);
        for (const Queued& entry : batch)
            launch(entry.file, m_cardMapping(entry.file.category), now);
    }
    m_pumping = false;
}

void SceneEngine::launch(const SortedFile& file, const Category& card, double now) {
    if (m_stage == Stage::collecting)
        setStage(Stage::sorting);
    if (!m_sortStart)
        m_sortStart = now;
    if (std::find(m_cards.begin(), m_cards.end(), card) == m_cards.end())
        m_cards.push_back(card);
    m_revealedFiles += 1;
    m_fileCards.insert_or_assign(file.id, card);

    Totals totals = m_totals;
    if (file.category.which() == Category::Case::duplicates)
        totals.duplicates += 1;
    else if (file.kind == MediaKind::video)
        totals.videos += 1;
    else if (file.kind == MediaKind::photo)
        totals.photos += 1;
    totals.folders =
        static_cast<int>(std::count_if(m_cards.begin(), m_cards.end(), [](const Category& c) {
            return c.which() != Category::Case::duplicates;
        }));
    if (totals != m_totals) {
        m_totals = totals;
        publish(Published::totals);
    }

    auto found = m_tileIndex.find(file.id);
    if (found != m_tileIndex.end() && !isFinite(m_tiles[found->second].arrive.start)) {
        m_tiles[found->second].gone = true;
        m_tileIndex.erase(found);
        found = m_tileIndex.end();
    }
    if (found == m_tileIndex.end()) {
        m_pendingCounts.push_back({m_reduceMotion ? now : now + 0.75, card, file.id});
        return;
    }

    const std::size_t index = found->second;
    Tile& tile = m_tiles[index];
    int& handedOut = m_cardTiles[card];
    tile.card = card;
    tile.slot = handedOut;
    handedOut += 1;
    const double leaveStart = std::max(now, tile.arrive.start + tile.arrive.duration);
    const double flight = m_reduceMotion ? 0.01 : 0.75;
    tile.leave = Leave{leaveStart, flight};
    const double landAt = leaveStart + flight;
    m_pendingCounts.push_back({landAt, card, file.id});

    CardBeat& beat = m_beats[card];
    beat.lands.insert(std::upper_bound(beat.lands.begin(), beat.lands.end(), landAt), landAt);
    if (beat.bounces.empty() || landAt - beat.bounces.back() >= 0.35)
        beat.bounces.push_back(landAt);

    const int last = m_inBlob - 1;
    const int rank = tile.rank;
    if (last >= 0 && rank < last) {
        const int moverIndex = m_rankOwner[last];
        Tile& mover = m_tiles[moverIndex];
        mover.pack = Pack{last, std::max(leaveStart, mover.arrive.start + mover.arrive.duration)};
        mover.rank = rank;
        m_rankOwner[rank] = moverIndex;
    }
    m_inBlob -= 1;
    if (m_inBlob == 0 && m_launched == static_cast<int>(m_tiles.size()))
        m_poof = Poof{rank, leaveStart};
}

void SceneEngine::land(double now) {
    if (m_pendingCounts.empty())
        return;
    std::vector<std::pair<Category, int>> counted;
    auto keep = std::stable_partition(m_pendingCounts.begin(), m_pendingCounts.end(),
                                      [&](const PendingCount& entry) { return entry.at > now; });
    for (auto entry = keep; entry != m_pendingCounts.end(); ++entry) {
        auto same = std::find_if(counted.begin(), counted.end(),
                                 [&](const auto& pair) { return pair.first == entry->card; });
        if (same == counted.end())
            counted.emplace_back(entry->card, 1);
        else
            same->second += 1;
    }
    m_pendingCounts.erase(keep, m_pendingCounts.end());
    if (counted.empty())
        return;
    if (!m_reduceMotion)
        playPop();
    for (const auto& [card, n] : counted) {
        m_shown[card] += n;
        CardBeat& beat = m_beats[card];
        if (!beat.plus.empty() && now - beat.plus.back().at < 0.25) {
            beat.plus.back().n += n;
        } else {
            if (beat.plus.size() >= 4)
                beat.plus.erase(beat.plus.begin());
            beat.plus.push_back({now, n});
        }
    }
    publish(Published::shown);
}

// --- The end of a sort ---

void SceneEngine::markDone(const std::unordered_map<Category, int>& finalCounts, double now) {
    for (const Category& card : m_cards) {
        auto beat = m_beats.find(card);
        if (beat != m_beats.end() && beat->second.done)
            continue;
        int final = valueOr(finalCounts, card, 0);
        auto shown = m_shown.find(card);
        if (final <= 0 || shown == m_shown.end() || shown->second < final)
            continue;
        bool pending = std::any_of(m_pendingCounts.begin(), m_pendingCounts.end(),
                                   [&](const PendingCount& entry) { return entry.card == card; });
        if (pending)
            continue;
        m_beats[card].done = now;
    }
}

bool SceneEngine::isSettled(double now) const {
    if (!m_queue.empty() || !m_pendingCounts.empty())
        return false;
    return std::all_of(m_tiles.begin(), m_tiles.end(), [&](const Tile& tile) {
        return tile.gone || (tile.leave && tile.leave->start + tile.leave->duration <= now);
    });
}

void SceneEngine::reconcile(const std::unordered_map<Category, int>& finalCounts) {
    m_shown.clear();
    for (const auto& [card, count] : finalCounts)
        m_shown[card] = count;
    publish(Published::shown);

    std::vector<Category> missing;
    for (const auto& [card, count] : finalCounts)
        if (count >= 1 && std::find(m_cards.begin(), m_cards.end(), card) == m_cards.end())
            missing.push_back(card);
    std::sort(missing.begin(), missing.end(), categoryBefore);
    m_cards.insert(m_cards.end(), missing.begin(), missing.end());

    std::erase_if(m_cards, [&](const Category& card) {
        return valueOr(finalCounts, card, 0) == 0 && valueOr(m_cardTiles, card, 0) == 0;
    });
}

void SceneEngine::end() {
    if (m_stage == Stage::ending || m_stage == Stage::done)
        return;
    const double now = m_services.clock.now();
    m_stage = Stage::ending;
    m_endStart = now;
    publish(Published::stage);
    publish(Published::endStart);
    if (m_reduceMotion)
        return;
    double lo = 0;
    double hi = 1;
    if (!m_cardRects.empty()) {
        lo = std::numeric_limits<double>::infinity();
        hi = -std::numeric_limits<double>::infinity();
        for (const auto& [card, frame] : m_cardRects) {
            lo = std::min(lo, frame.x);
            hi = std::max(hi, frame.right());
        }
    }
    const double span = std::max(hi - lo, 1.0);
    const double base = now + 0.05;
    for (const auto& [card, frame] : m_cardRects) {
        CardBeat& beat = m_beats[card];
        beat.bounces.push_back(base + 0.45 * (frame.midX() - lo) / span);
        std::sort(beat.bounces.begin(), beat.bounces.end());
    }
    playFinish();
}

void SceneEngine::fastForward() {
    const double now = m_services.clock.now();
    for (Tile& tile : m_tiles) {
        if (!tile.card || !tile.leave) {
            tile.gone = true;
            continue;
        }
        if (now < tile.leave->start + tile.leave->duration)
            tile.leave->start = now - tile.leave->duration;
        if (tile.from && now - tile.from->start < 0.7)
            tile.from.reset();
        tile.pack.reset();
    }
}

void SceneEngine::finishAfter(double seconds) {
    later(seconds, true, [this] {
        // Only the scene that is still ending finishes: a scene started meanwhile has another
        // generation, and one already done or reset is left alone.
        if (m_stage != Stage::ending)
            return;
        fastForward();
        setStage(Stage::done);
    });
}

SceneLayout SceneEngine::step(const SceneLayout& layout, double now) {
    double dt = now - m_lastSpring;
    m_lastSpring = now;
    m_cardRects = layout.cards;
    if (m_reduceMotion)
        return layout;
    dt = std::clamp(dt, 0.0, 1.0 / 30);

    SceneLayout result = layout;
    if (m_mouse) {
        const double blend = std::min(6 * dt, 1.0);
        const SceneSize size = layout.size;
        double tx = size.width > 0 ? (0.5 * size.width - m_mouse->x) / size.width * 7 : 0;
        double ty = size.height > 0 ? (0.5 * size.height - m_mouse->y) / size.height * 7 : 0;
        m_parallax.x += blend * (tx - m_parallax.x);
        m_parallax.y += blend * (ty - m_parallax.y);
    }
    result.blobCenter.x += m_parallax.x;
    result.blobCenter.y += m_parallax.y;

    for (const auto& [card, target] : layout.cards) {
        const std::array<double, 4> goal = {target.x, target.y, target.width, target.height};
        auto [state, added] =
            m_springs.try_emplace(card, Springs{goal[0], goal[1], goal[2], goal[3], 0, 0, 0, 0});
        Springs& s = state->second;
        const double stiffness = cardSpring.stiffness();
        const double damping = cardSpring.damping();
        for (int i = 0; i < 4; ++i) {
            s[4 + i] += ((goal[i] - s[i]) * stiffness - s[4 + i] * damping) * dt;
            s[i] += s[4 + i] * dt;
        }
        result.cards[card] = {s[0] + 0.6 * m_parallax.x, s[1] + 0.6 * m_parallax.y, s[2], s[3]};
    }
    for (SceneLayout::Label& label : result.labels) {
        if (!label.first)
            continue;
        auto target = layout.cards.find(*label.first);
        auto sprung = result.cards.find(*label.first);
        if (target == layout.cards.end() || sprung == result.cards.end())
            continue;
        label.at.x += sprung->second.x - target->second.x;
        label.at.y += sprung->second.y - target->second.y;
    }
    return result;
}

// --- Refined files ---

void SceneEngine::dropEmptyCard(const Category& card) {
    if (valueOr(m_cardTiles, card, 0) > 0 || valueOr(m_shown, card, 0) >= 1)
        return;
    std::erase(m_cards, card);
}

void SceneEngine::applyRefines(const std::vector<SortedFile>& refined) {
    const int count = static_cast<int>(refined.size());
    if (m_consumedRefines >= count)
        return;
    const double now = m_services.clock.now();
    bool moved = false;
    bool counts = false;
    for (int p = m_consumedRefines; p < count; ++p) {
        const SortedFile& file = refined[p];
        const Category newCard = cardCategory(file.category);

        // Not launched yet: it leaves for its new card when its time comes.
        auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                   [&](const Queued& entry) { return entry.file.id == file.id; });
        if (queued != m_queue.end()) {
            queued->file.category = file.category;
            continue;
        }
        auto counted = m_fileCards.find(file.id);
        if (counted == m_fileCards.end() || counted->second == newCard)
            continue;
        const Category oldCard = counted->second;
        counted->second = newCard;

        if (std::find(m_cards.begin(), m_cards.end(), newCard) == m_cards.end())
            m_cards.push_back(newCard);
        // A file still in flight is counted on its new card when it lands.
        auto pending =
            std::find_if(m_pendingCounts.begin(), m_pendingCounts.end(),
                         [&](const PendingCount& entry) { return entry.fileID == file.id; });
        if (pending != m_pendingCounts.end()) {
            pending->card = newCard;
        } else {
            int& old = m_shown[oldCard];
            old = std::max(old - 1, 0);
            m_shown[newCard] += 1;
            counts = true;
        }

        auto found = m_tileIndex.find(file.id);
        if (found != m_tileIndex.end() && m_tiles[found->second].card) {
            Tile& tile = m_tiles[found->second];
            const int oldSlot = tile.slot;
            tile.from = Move{oldCard, oldSlot, now};
            tile.rename = Rename{std::filesystem::path(file.relativePath).filename().string(), now};
            int& handedOut = m_cardTiles[newCard];
            tile.card = newCard;
            tile.slot = handedOut;
            handedOut += 1;
            for (Tile& other : m_tiles)
                if (other.card == oldCard && other.slot > oldSlot) {
                    other.from = Move{oldCard, other.slot, now};
                    other.slot -= 1;
                }
            int& left = m_cardTiles[oldCard];
            left = std::max(left - 1, 0);
            moved = true;
        }
        dropEmptyCard(oldCard);
    }
    m_consumedRefines = count;
    if (counts)
        publish(Published::shown);
    if (moved)
        keepLive(2.2);
}

// --- Sounds ---

void SceneEngine::playPop() {
    if (!m_soundsEnabled || m_services.sounds == nullptr)
        return;
    const double now = m_services.clock.now();
    if (now - m_lastPop <= 0.09)
        return;
    m_lastPop = now;
    m_services.sounds->play(SoundPlayer::pop, 0.25);
}

void SceneEngine::playFinish() {
    if (!m_soundsEnabled || m_services.sounds == nullptr)
        return;
    m_services.sounds->play(SoundPlayer::glass, 0.4);
}

} // namespace quorrel
