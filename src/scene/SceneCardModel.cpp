/*
 * Turns the engine's cards into list rows and keeps those rows in step with each frame. `frameOf`
 * gathers one card's values; `publish` then matches cards to rows by category, starts or reverses
 * transitions, removes rows that have faded out, and passes the rest through `update`, which
 * compares old and new values and signals the roles that differ. Views read the stored rows back
 * through `data`. Transitions have no timer of their own: they advance only when `publish` is
 * called with a later time.
 */
#include "scene/SceneCardModel.h"

#include "kit/Ease.h"
#include "scene/CardBeatLevels.h"
#include "scene/CardCategory.h"
#include "scene/TileImage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorrel {

SceneCardModel::Card SceneCardModel::frameOf(const SceneEngine& engine, const SceneLayout& layout,
                                             int index, double now, bool still) {
    const auto& cards = engine.cards();
    // An index out of range yields a default card: empty category, not placed, `appear` 1.
    if (index < 0 || index >= static_cast<int>(cards.size()))
        return {};
    const Category& category = cards[static_cast<std::size_t>(index)];
    Card card;
    card.category = QString::fromStdString(category.key());
    card.title = QString::fromStdString(cardTitle(category, CardTitleUse::sceneCard));
    if (auto rect = layout.cards.find(category); rect != layout.cards.end()) {
        card.placed = true;
        card.rect = {rect->second.x, rect->second.y, rect->second.width, rect->second.height};
    }
    auto shown = engine.shown().find(category);
    card.count = shown == engine.shown().end() ? 0 : shown->second;
    const auto levels = CardBeatLevels::at(engine.beat(category), now, still);
    card.glow = levels.glow;
    card.wobble = levels.wobble;
    card.flash = levels.flash;
    card.plusN = levels.bubble ? levels.bubble->n : 0;
    card.plusT = levels.bubble ? levels.bubble->t : 0.0;
    // The mark has popped and its sparkles are gone 0.9 s after completion: from then on the age
    // is the resting one (as under reduce motion), so that a complete card stops changing.
    constexpr double markSettled = 0.9;
    constexpr double restingAge = 9.0;
    // No completion gives -1, an age of 0.4 s stays 0.4, and 1.2 s becomes 9. Once the age is
    // constant, `changedRoles` finds no more difference in it or in the scale derived from it.
    card.doneAge = !levels.doneAge                  ? -1.0
                   : *levels.doneAge >= markSettled ? restingAge
                                                    : *levels.doneAge;
    card.doneScale = levels.doneAge ? CardBeatLevels::doneMarkScale(card.doneAge) : 0.0;
    return card;
}

bool SceneCardModel::looksSame(double a, double b) {
    return std::abs(a - b) < 1e-3;
}

bool SceneCardModel::looksSame(const QVariant& a, const QVariant& b) {
    const int type = a.typeId();
    if (type != b.typeId())
        return false;
    switch (type) {
    case QMetaType::Double:
        return looksSame(a.toDouble(), b.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(),
                          [](const QVariant& p, const QVariant& q) { return looksSame(p, q); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        // QVariantMap iterates in key order, so walking both maps in step pairs equal keys; the
        // sizes were compared first, so `j` cannot run past its end.
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (i.key() != j.key() || !looksSame(i.value(), j.value()))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

QVector<int> SceneCardModel::changedRoles(const Card& a, const Card& b) {
    QVector<int> roles;
    auto text = [&](const QString& x, const QString& y, int role) {
        if (x != y)
            roles.append(role);
    };
    auto number = [&](double x, double y, int role) {
        if (!looksSame(x, y))
            roles.append(role);
    };
    text(a.category, b.category, categoryRole);
    text(a.title, b.title, titleRole);
    if (a.placed != b.placed)
        roles.append(placedRole);
    // The four numbers of the rectangle share one role, so a move in any of them announces the
    // whole place.
    if (!looksSame(a.rect.x(), b.rect.x()) || !looksSame(a.rect.y(), b.rect.y()) ||
        !looksSame(a.rect.width(), b.rect.width()) || !looksSame(a.rect.height(), b.rect.height()))
        roles.append(placeRole);
    if (a.count != b.count)
        roles.append(countRole);
    number(a.glow, b.glow, glowRole);
    number(a.wobble, b.wobble, wobbleRole);
    number(a.flash, b.flash, flashRole);
    if (a.plusN != b.plusN)
        roles.append(plusNRole);
    number(a.plusT, b.plusT, plusTRole);
    number(a.doneAge, b.doneAge, doneAgeRole);
    number(a.doneScale, b.doneScale, doneScaleRole);
    number(a.lift, b.lift, liftRole);
    if (a.fan != b.fan)
        roles.append(fanRole);
    // A card at rest must read exactly 1 (or 0 when gone), however small the last step.
    if (!looksSame(a.appear, b.appear) || (a.appear == 1) != (b.appear == 1) ||
        (a.appear == 0) != (b.appear == 0))
        roles.append(appearRole);
    return roles;
}

void SceneCardModel::update(int row, Card next) {
    Card& card = m_rows[static_cast<std::size_t>(row)].card;
    const QVector<int> roles = changedRoles(card, next);
    // With no role changed, `next` is dropped and the stored card stays as it was. Tiny steps
    // therefore add up instead of being lost: with steps of 0.0004, the third is 0.0012 away from
    // the stored value and is announced.
    if (roles.isEmpty())
        return;
    card = std::move(next);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

// The order matters: cards are matched to rows first, then faded rows are removed and the matches
// renumbered, then the remaining rows are updated, and new rows are appended last, so that the row
// numbers held in `rowOf` stay valid.
void SceneCardModel::publish(std::vector<Card> cards, std::optional<double> now, bool still) {
    const bool animate = now.has_value() && !still;
    const double t = now.value_or(0);
    // The linear level of a row now, from where it was and which way it goes.
    auto levelOf = [&](const Row& row) {
        if (!animate)
            return row.leaving ? 0.0 : 1.0;
        // A row that began leaving at level 0.6 has lost 0.4 after 0.2 s and stands at 0.2. The
        // clamp holds finished rows at 0 or 1.
        const double moved = (t - row.levelAt) / transitionSeconds;
        return std::clamp(row.leaving ? row.level - moved : row.level + moved, 0.0, 1.0);
    };
    auto settle = [&](Row& row, bool leaving) {
        // The level has to be read before `levelAt` and `leaving` change, because `levelOf`
        // depends on both. A card that turns round midway thus carries on from its current level
        // without a jump.
        row.level = levelOf(row);
        row.levelAt = t;
        row.leaving = leaving;
    };
    // Each card takes the first row of its category not taken yet, a leaving one coming back.
    std::vector<int> rowOf(cards.size(), -1);
    std::vector<bool> taken(m_rows.size(), false);
    for (std::size_t c = 0; c < cards.size(); ++c)
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            if (!taken[r] && m_rows[r].card.category == cards[c].category) {
                taken[r] = true;
                rowOf[c] = static_cast<int>(r);
                break;
            }
    // Rows without a card leave; those that are gone go, each run of neighbours at once.
    std::vector<bool> gone(m_rows.size(), false);
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (taken[r])
            continue;
        if (!m_rows[r].leaving)
            settle(m_rows[r], true);
        // Without animation a leaving row's level is 0 at once, so it is removed in this same
        // call.
        gone[r] = levelOf(m_rows[r]) <= 0;
    }
    // Going from the back keeps the indexes still to be visited in `gone` valid after an erase.
    for (int last = static_cast<int>(m_rows.size()) - 1; last >= 0; --last) {
        if (!gone[static_cast<std::size_t>(last)])
            continue;
        int first = last;
        while (first > 0 && gone[static_cast<std::size_t>(first - 1)])
            --first;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        // Matches behind the removed run move up by its length: with rows 1 and 2 gone, a card
        // matched to row 4 now belongs to row 2.
        for (int& at : rowOf)
            if (at > last)
                at -= last - first + 1;
        last = first;
    }
    auto eased = [](double level) {
        return Ease::bezier(level, 0.16, 1, 0.3, 1);
    };
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        // A leaving row that a card has claimed again is skipped here; the loop below reverses it
        // and gives it fresh values.
        if (row.leaving && std::find(rowOf.begin(), rowOf.end(), r) == rowOf.end()) {
            Card leaving = row.card;
            leaving.appear = eased(levelOf(row));
            update(r, std::move(leaving));
        }
    }
    int inserted = 0;
    bool waiting = false;
    for (std::size_t c = 0; c < cards.size(); ++c) {
        Card& card = cards[c];
        if (rowOf[c] >= 0) {
            Row& row = m_rows[static_cast<std::size_t>(rowOf[c])];
            // Reversing comes before `levelOf`, so that the level is worked out for the new
            // direction.
            if (row.leaving)
                settle(row, false);
            card.appear = eased(levelOf(row));
            update(rowOf[c], std::move(card));
            continue;
        }
        // A waiting card gets no row, so the next `publish` sees it as new again: 20 new cards
        // arrive as 8, 8 and 4. The loop goes on instead of stopping because later cards may have
        // rows that need their update.
        if (animate && inserted == insertionsPerFrame) {
            waiting = true;
            continue;
        }
        ++inserted;
        Row row;
        row.level = animate ? 0 : 1;
        row.levelAt = t;
        card.appear = eased(row.level);
        row.card = std::move(card);
        const int at = static_cast<int>(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows.push_back(std::move(row));
        endInsertRows();
    }
    // Worked out last, when removals and insertions are done: it stays true while a card waits, a
    // row is leaving or a level is below 1.
    m_transitioning = waiting;
    for (const Row& row : m_rows)
        m_transitioning = m_transitioning || row.leaving || levelOf(row) < 1;
}

bool SceneCardModel::transitioning() const {
    return m_transitioning;
}

int SceneCardModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent reports no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SceneCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Card& card = m_rows[static_cast<std::size_t>(index.row())].card;
    switch (role) {
    case categoryRole:
        return card.category;
    case titleRole:
        return card.title;
    case placedRole:
        return card.placed;
    case placeRole:
        return card.rect;
    case countRole:
        return card.count;
    case glowRole:
        return card.glow;
    case wobbleRole:
        return card.wobble;
    case flashRole:
        return card.flash;
    case plusNRole:
        return card.plusN;
    case plusTRole:
        return card.plusT;
    case doneAgeRole:
        return card.doneAge;
    case doneScaleRole:
        return card.doneScale;
    case liftRole:
        return card.lift;
    case appearRole:
        return card.appear;
    // The pictures are put into a variant list on each read, which is the form QML can take as an
    // array.
    case fanRole: {
        QVariantList pictures;
        for (const TileImageRef& picture : card.fan)
            pictures.append(QVariant(picture->image));
        return pictures;
    }
    default:
        return {};
    }
}

// These names are what the delegates bind to; a new role needs an entry here as well as a case in
// `data` and a comparison in `changedRoles`.
QHash<int, QByteArray> SceneCardModel::roleNames() const {
    return {{categoryRole, "category"}, {titleRole, "title"},     {placedRole, "placed"},
            {placeRole, "place"},       {countRole, "count"},     {glowRole, "glow"},
            {wobbleRole, "wobble"},     {flashRole, "flash"},     {plusNRole, "plusN"},
            {plusTRole, "plusT"},       {doneAgeRole, "doneAge"}, {doneScaleRole, "doneScale"},
            {liftRole, "lift"},         {fanRole, "fan"},         {appearRole, "appear"}};
}

} // namespace quorrel
