/*
 * Turns changes in the sort session, the settings, the pointer and the window into calls on the
 * view logic, and publishes the outcome as frames and change signals. The logic reads the session
 * through the nested State adapter; both exist only with an application model, which is why many
 * methods test m_logic first. A change that should be drawn calls wake(), which raises
 * m_frameWanted and asks the window to draw; onFrame() then lowers the flag and raises it again
 * while something moves. Calls that may alter the logic's hover, focus or list save the old values
 * first and signal only real differences.
 */
#include "app/SceneController.h"

#include "app/AppModel.h"
#include "scene/EndLineTyping.h"
#include "scene/FrameProbe.h"
#include "scene/SceneStyle.h"
#include "scene/TileImage.h"
#include "scene/TilePictures.h"
#include "scene/TilePose.h"

#include <QDateTime>
#include <QQuickWindow>

#include <cmath>
#include <utility>

namespace quorrel {

// The application state as the scene reads it.
class SceneController::State final : public SceneViewLogic::State {
public:
    // Keeps references, not copies: the session, the history and the engine have to outlive this
    // object, so makeScene() builds a new one for each new engine.
    State(SortSession& session, HistoryModel& history, const SceneEngine& engine)
        : m_session(session), m_history(history), m_engine(engine) {}
    SortSession::Phase phase() const override { return m_session.phase(); }
    const std::vector<MediaItem>& items() const override {
        // The const overload hands out the list model by reference; the non-const one, used in
        // connectModel(), hands out a pointer.
        return std::as_const(m_session).items().values();
    }
    const std::vector<SortedFile>& analyzed() const override {
        return std::as_const(m_session).analyzed().values();
    }
    const std::vector<SortedFile>& refined() const override {
        return std::as_const(m_session).refined().values();
    }
    bool pass1Done() const override { return m_session.pass1Done(); }
    std::unordered_map<Category, int> categoryCounts() const override {
        std::unordered_map<Category, int> counts;
        // Entries of the same category are added up rather than overwritten: 2 and 3 under one
        // category give 5.
        for (const auto& [category, count] : m_session.categoryCountList())
            counts[category] += count;
        return counts;
    }
    const std::optional<SortRun>& run() const override { return m_session.run(); }
    TileImageRef thumbnail(std::int64_t fileID) const override {
        const int side = m_engine.thumbSide();
        QImage image = m_session.thumbs().get(fileID);
        // A null result means there is no picture to show, either because no thumbnail is held for
        // the file or because framing it at the engine's tile size gave nothing.
        if (image.isNull())
            return nullptr;
        QImage tile = TilePictures::framedTile(&image, side, false);
        if (tile.isNull())
            return nullptr;
        return std::make_shared<TileImage>(TileImage{std::move(tile)});
    }
    void start(const QList<QUrl>& sources) override { m_session.start(sources); }
    void refile(std::int64_t fileID, const Category& target) override {
        m_history.refile(fileID, target);
    }

private:
    SortSession& m_session;
    HistoryModel& m_history;
    const SceneEngine& m_engine;
};

namespace {

// No category becomes the empty string, which setFocusKey() turns back into no category, so the
// two directions agree.
QString keyOf(const std::optional<Category>& category) {
    return category ? QString::fromStdString(category->key()) : QString();
}

} // namespace

SceneController::SceneController(QQuickItem* parent) : QQuickItem(parent) {
    m_model = AppModel::create(nullptr, nullptr);
    // The scene comes before connectModel(), whose handlers use m_engine and m_logic without
    // testing them.
    makeScene(SceneEngineObject::Seams{});
    if (m_model)
        connectModel();
    if (m_model) {
        Settings* settings = m_model->settings();
        // The logic is looked up at each call instead of being captured, so a style change still
        // reaches the right object after useSeams() has replaced it.
        auto readStyle = [this, settings] {
            if (m_logic)
                m_logic->style = settings->animationStyle();
        };
        // The signal reports later changes only, so the current style is read once by hand.
        readStyle();
        connect(settings, &Settings::animationStyleChanged, this, readStyle);
        connect(settings, &Settings::soundsChanged, this,
                [this] { m_engine->setSoundsEnabled(soundsOn()); });
    }
    m_engine->setSoundsEnabled(soundsOn());
    // Gives the layout getters something to return before the first frame. An item that has no
    // size yet is laid out as 1280 by 800.
    m_layout = SceneLayout::make({width() > 0 ? width() : 1280, height() > 0 ? height() : 800}, 0,
                                 {}, {}, false, m_engine->plan());
}

// Defined here because State is only declared in the header, and the unique_ptr needs the complete
// type to delete it.
SceneController::~SceneController() = default;

bool SceneController::soundsOn() const {
    return m_model && m_model->settings()->sounds();
}

void SceneController::makeScene(SceneEngineObject::Seams seams) {
    SceneEngineObject* previous = m_scene;
    // From here m_engine points into the new scene while the old one stays alive until the end,
    // because the old logic and state were built on its engine.
    m_scene = new SceneEngineObject(this, seams);
    m_engine = &m_scene->engine();
    connect(m_scene, &SceneEngineObject::stageChanged, this, &SceneController::stageMoved);
    for (auto signal : {&SceneEngineObject::shownChanged, &SceneEngineObject::totalsChanged,
                        &SceneEngineObject::endStartChanged, &SceneEngineObject::liveChanged})
        connect(m_scene, signal, this, &SceneController::wake);
    if (m_model) {
        auto state = std::make_unique<State>(*m_model->session(), *m_model->history(), *m_engine);
        auto logic = std::make_unique<SceneViewLogic>(*m_engine, *state);
        // Only these three view values carry over to the new logic; its focus, hover and list flag
        // start afresh.
        if (m_logic) {
            logic->systemReduceMotion = m_logic->systemReduceMotion;
            logic->style = m_logic->style;
            logic->size = m_logic->size;
        }
        // The logic is replaced before the state it was built on, so the old logic is gone before
        // its state is. Moving the pointer leaves the new state at the address the new logic was
        // given.
        m_logic = std::move(logic);
        m_state = std::move(state);
    }
    // Skipped for the first scene, for which the constructor sets the sounds itself. By now
    // nothing held here uses the old engine, so its owner can be deleted.
    if (previous) {
        m_engine->setSoundsEnabled(soundsOn());
        delete previous;
    }
}

void SceneController::useSeams(SceneEngineObject::Seams seams) {
    makeScene(seams);
    wake();
}

void SceneController::connectModel() {
    SortSession* session = m_model->session();
    connect(session->items(), &MediaItemListModel::countChanged, this, [this, session] {
        m_engine->setSoundsEnabled(soundsOn());
        m_logic->itemsChanged(session->items()->count());
        wake();
    });
    connect(session->analyzed(), &SortedFileListModel::countChanged, this, [this, session] {
        const int count = session->analyzed()->count();
        // The logic gets the old and the new count, so it can tell how far the list moved: going
        // from 3 to 5 files passes 3 and 5, and 5 is kept for the next change.
        m_logic->analyzedChanged(m_analyzedCount, count);
        m_analyzedCount = count;
        wake();
    });
    connect(session->refined(), &SortedFileListModel::countChanged, this, [this] {
        m_logic->refinedChanged();
        wake();
    });
    connect(session, &SortSession::phaseChanged, this, [this, session] {
        // The logic may close the list or drop the focus and hover on a phase change without any
        // signal of its own, so the values are compared before and after.
        const bool wasShown = m_logic->showList;
        const auto focusBefore = m_logic->focus;
        const auto hoverBefore = m_logic->hoveredCard;
        m_logic->phaseChanged(session->phase());
        // Back at the drop phase the remembered count is set to the list's present one, so the
        // next analysed change is measured from there and not from the previous sort.
        if (session->phase() == SortSession::Phase::Drop)
            m_analyzedCount = session->analyzed()->count();
        if (wasShown != m_logic->showList)
            emit showListChanged();
        if (focusBefore != m_logic->focus)
            emit focusChanged();
        hoverMaybeChanged(hoverBefore);
        wake();
    });
    connect(session, &SortSession::pass1DoneChanged, this, &SceneController::wake);
}

void SceneController::stageMoved() {
    emit stageChanged();
    if (m_logic) {
        const auto before = m_logic->hoveredCard;
        m_logic->stageChanged();
        hoverMaybeChanged(before);
    }
    wake();
}

// Call it after the logic has run, with the hover saved beforehand; it emits nothing when both are
// equal.
void SceneController::hoverMaybeChanged(const std::optional<Category>& before) {
    if (m_logic && before != m_logic->hoveredCard)
        emit hoverChanged();
}

void SceneController::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        // Without this the item would keep making frames for a window it has left. A null window
        // means it was taken out of its scene, and then no new connection is made.
        disconnect(m_frames);
        if (value.window)
            m_frames = connect(value.window, &QQuickWindow::afterAnimating, this,
                               &SceneController::onFrame);
        wake();
    }
    QQuickItem::itemChange(change, value);
}

void SceneController::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    // An empty size is not stored, so the last real one remains as the fallback onFrame() uses for
    // a zero width or height.
    if (m_logic && next.width() > 0 && next.height() > 0)
        m_logic->size = {next.width(), next.height()};
    wake();
}

void SceneController::wake() {
    // The flag is raised even without a window, so the request is kept until the item is placed in
    // one.
    m_frameWanted = true;
    if (QQuickWindow* w = window())
        w->update();
}

void SceneController::onFrame() {
    // The window also draws for other reasons (a transition in a view, the status pill's dot):
    // the scene makes a frame only when something of its own changed or still moves, so that
    // announcing a frame never asks for the next one by itself.
    if (!m_logic || !m_frameWanted)
        return;
    // Lowered before any work, so that a wake() made during this frame, by a signal handler for
    // instance, still earns the next one.
    m_frameWanted = false;
    FrameProbe::shared().record(m_engine->stage(), static_cast<int>(m_engine->tiles().size()));
    const double now = m_scene->clock().now();
    const SceneSize size{width() > 0 ? width() : m_logic->size.width,
                         height() > 0 ? height() : m_logic->size.height};
    m_layout = m_logic->frame(size, now);
    m_frameTime = now;
    ++m_frame;
    // Cards and texts are published before frameAdvanced, so whoever handles that signal finds
    // them belonging to the same frame as the layout and frame time.
    m_cards.publish(frameCards(), now, reduceMotion());
    publishTexts();
    emit frameAdvanced();
    const auto hoverBefore = m_logic->hoveredCard;
    // Runs after the frame is announced, so listeners see the state that was laid out, before this
    // step changes it. It takes a new clock reading, which may be later than the frame's time.
    m_logic->tick(m_scene->clock().now());
    hoverMaybeChanged(hoverBefore);
    // The timeline pauses when nothing moves: the next frame is asked for only while it does.
    if (m_logic->running() || m_cards.transitioning())
        wake();
}

void SceneController::publishTexts() {
    // Each value is stored before its signal goes out, because handlers read it back through the
    // getter. The lists are built anew each frame, and the comparison keeps equal ones from being
    // announced.
    if (QVariantList labels = frameLabels(); !SceneCardModel::looksSame(labels, m_labels)) {
        m_labels = std::move(labels);
        emit labelsChanged();
    }
    if (QVariantMap totals = frameTotals(); totals != m_totals) {
        m_totals = std::move(totals);
        emit totalsChanged();
    }
    if (QVariantList names = frameNewNames(); !SceneCardModel::looksSame(names, m_newNames)) {
        m_newNames = std::move(names);
        emit newNamesChanged();
    }
}

QString SceneController::stage() const {
    return QString::fromUtf8(SceneEngine::name(m_engine->stage()));
}

double SceneController::endBlur() const {
    // Uses the time of the last frame, not the present, so the blur matches what was published
    // with it.
    return m_logic ? m_logic->endBlur(m_frameTime) : 0;
}

bool SceneController::showsEndLine() const {
    return m_logic && m_logic->showsEndLine();
}

void SceneController::setReduceMotion(bool on) {
    if (!m_logic || m_logic->systemReduceMotion == on)
        return;
    // The logic and the engine each hold this setting, so both have to be told.
    m_logic->systemReduceMotion = on;
    m_engine->setReduceMotion(on);
    emit reduceMotionChanged();
}

void SceneController::setTargeted(bool on) {
    if (!m_logic || m_logic->targeted == on)
        return;
    m_logic->targeted = on;
    emit targetedChanged();
    wake();
}

void SceneController::setShowList(bool on) {
    if (!m_logic || m_logic->showList == on)
        return;
    const auto before = m_logic->hoveredCard;
    m_logic->showListChanged(on);
    emit showListChanged();
    hoverMaybeChanged(before);
    wake();
}

QString SceneController::focusKey() const {
    return m_logic ? keyOf(m_logic->focus) : QString();
}

void SceneController::setFocusKey(const QString& key) {
    if (!m_logic)
        return;
    // A key that names no category also ends up as no focus, just like the empty key.
    std::optional<Category> focus =
        key.isEmpty() ? std::nullopt : Category::fromKey(key.toStdString());
    if (focus == m_logic->focus)
        return;
    m_logic->focus = focus;
    emit focusChanged();
}

QString SceneController::hoveredKey() const {
    return m_logic ? keyOf(m_logic->hoveredCard) : QString();
}

QString SceneController::peekName() const {
    // The name is given only in the done stage; in other stages it is empty whatever the pointer
    // is over.
    if (!m_logic || m_engine->stage() != SceneEngine::Stage::done)
        return {};
    auto peek = m_logic->peek(m_layout);
    return peek ? QString::fromStdString(peek->name) : QString();
}

QPointF SceneController::peekCenter() const {
    if (!m_logic)
        return {};
    auto peek = m_logic->peek(m_layout);
    return peek ? QPointF(peek->center.x, peek->center.y) : QPointF();
}

std::vector<SceneCardModel::Card> SceneController::frameCards() const {
    std::vector<SceneCardModel::Card> cards;
    const auto& categories = m_engine->cards();
    cards.reserve(categories.size());
    // The index is what links a category to its card in frameOf(), so the cards are published in
    // the engine's order.
    for (std::size_t i = 0; i < categories.size(); ++i) {
        auto card = SceneCardModel::frameOf(*m_engine, m_layout, static_cast<int>(i), m_frameTime,
                                            reduceMotion());
        card.lift = m_logic->hoverLevel(categories[i]);
        // Only the hovered card gets its fan from the logic; the others keep the value frameOf()
        // gave them.
        if (m_logic->hoveredCard == categories[i])
            card.fan = m_logic->fan(categories[i]);
        cards.push_back(std::move(card));
    }
    return cards;
}

QVariantList SceneController::frameNewNames() const {
    QVariantList list;
    for (const auto& label : TilePose::labels(*m_engine, m_layout, m_frameTime)) {
        QVariantMap map;
        map["text"] = QString::fromStdString(label.text);
        map["x"] = label.slotCenter.x;
        map["top"] = label.slotTop;
        map["opacity"] = label.opacity;
        list.append(map);
    }
    return list;
}

bool SceneController::statusBusy() const {
    return statusSentence().busy();
}

QString SceneController::statusText() const {
    return statusSentence().text();
}

StatusSentence SceneController::statusSentence() const {
    StatusSentence s;
    const SortSession& session = std::as_const(*m_model).session();
    // Phase and stage are converted by number, so the enumerators in StatusSentence must keep the
    // same values as those of SortSession and SceneEngine. Reordering one side alone would show
    // the wrong sentence.
    s.phase = static_cast<StatusSentence::Phase>(session.phase());
    s.stage = static_cast<StatusSentence::Stage>(m_engine->stage());
    s.error = session.error();
    s.slowNote = session.slowNote();
    s.naming = session.hasNaming();
    s.namingDone = session.namingDone();
    s.namingTotal = session.namingTotal();
    s.items = session.items().count();
    s.analyzed = session.analyzed().count();
    s.fileCount = session.fileCount();
    s.overLimit = session.overLimit();
    // Without a valid start time preparingFor keeps its default. Otherwise it is in seconds with
    // fractions: 2500 ms gives 2.5.
    if (const QDateTime since = session.preparingSince(); since.isValid())
        s.preparingFor = since.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    return s;
}

QVariantMap SceneController::endLine(double t) const {
    const auto typing = EndLineTyping::lines(m_model->session()->fileCount(),
                                             m_engine->plan().style == SceneStyle::bubble);
    const auto shown = typing.at(t);
    QVariantMap map;
    map["line1"] = typing.line1.left(shown.k1);
    const QString line2 = typing.line2.left(shown.k2);
    map["word"] = line2.left(typing.wordLength);
    map["line2"] = line2.mid(typing.wordLength);
    map["caret1"] = shown.caret1;
    map["caret2"] = shown.caret2;
    map["caretOpacity"] = shown.caretOpacity;
    return map;
}

QPointF SceneController::blobCenter() const {
    return {m_layout.blobCenter.x, m_layout.blobCenter.y};
}

double SceneController::captionTop() const {
    // For example, a duplicates card at y 500 with height 80 gives 580; without it, a blob centred
    // at y 400 with radius 90 gives 490.
    if (auto card = m_layout.cards.find(Category::duplicates()); card != m_layout.cards.end())
        return card->second.y + card->second.height;
    return m_layout.blobCenter.y + m_layout.blobRadius;
}

QVariantList SceneController::frameLabels() const {
    QVariantList list;
    for (const auto& label : m_layout.labels) {
        QVariantMap map;
        map["text"] = QString::fromStdString(label.text);
        map["x"] = label.at.x;
        map["y"] = label.at.y;
        list.append(map);
    }
    return list;
}

QVariantMap SceneController::frameTotals() const {
    const auto& t = m_engine->totals();
    return {{"files", t.files},
            {"videos", t.videos},
            {"photos", t.photos},
            {"folders", t.folders},
            {"duplicates", t.duplicates}};
}

SceneStyleEnum::Value SceneController::planStyle() const {
    return SceneStyleEnum::of(m_engine->plan().style);
}

void SceneController::pointerMoved(double x, double y) {
    if (!m_logic)
        return;
    const auto before = m_logic->hoveredCard;
    m_logic->pointerMoved(ScenePoint{x, y});
    hoverMaybeChanged(before);
    wake();
}

void SceneController::pointerLeft() {
    if (!m_logic)
        return;
    const auto before = m_logic->hoveredCard;
    // No point stands for a pointer outside the scene, which differs from a pointer at 0, 0.
    m_logic->pointerMoved(std::nullopt);
    hoverMaybeChanged(before);
    wake();
}

bool SceneController::dropUrls(const QList<QUrl>& urls, double x, double y) {
    if (!m_logic)
        return false;
    QList<QUrl> files;
    // URLs that are not local files are left out without failing the drop; the logic decides on
    // the remaining list, even an empty one.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.append(url);
    return m_logic->dropFolders(files, ScenePoint{x, y});
}

bool SceneController::dropOnCard(const QStringList& texts, const QString& key) {
    auto card = Category::fromKey(key.toStdString());
    // The order of the tests matters: the logic and the card are used only once both are known to
    // exist, and a key that names no category refuses the drop.
    return m_logic && card && m_logic->dropOnCard(texts, *card);
}

void SceneController::openCard(const QString& key) {
    auto card = Category::fromKey(key.toStdString());
    if (!m_logic || !card)
        return;
    // The logic changes focus and list together, so both are already final when the first of the
    // two signals goes out.
    const bool wasShown = m_logic->showList;
    const auto focusBefore = m_logic->focus;
    m_logic->openCard(*card);
    if (focusBefore != m_logic->focus)
        emit focusChanged();
    if (wasShown != m_logic->showList)
        emit showListChanged();
}

void SceneController::keepLive(double seconds) {
    m_engine->keepLive(seconds);
    // The frame loop stops when nothing moves, so extending the engine's live time has to start it
    // again.
    wake();
}

} // namespace quorrel
