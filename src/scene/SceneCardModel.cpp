#include "scene/SceneCardModel.h"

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
    return roles;
}

void SceneCardModel::publish(std::vector<Card> cards) {
    const int before = static_cast<int>(m_cards.size());
    const int after = static_cast<int>(cards.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_cards.resize(static_cast<std::size_t>(after));
        endRemoveRows();
    }
    for (int i = 0; i < std::min(before, after); ++i) {
        auto& row = m_cards[static_cast<std::size_t>(i)];
        auto& next = cards[static_cast<std::size_t>(i)];
        const QVector<int> roles = changedRoles(row, next);
        if (roles.isEmpty())
            continue;
        row = std::move(next);
        const QModelIndex at = index(i);
        emit dataChanged(at, at, roles);
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i)
            m_cards.push_back(std::move(cards[static_cast<std::size_t>(i)]));
        endInsertRows();
    }
}

int SceneCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant SceneCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_cards.size()))
        return {};
    const Card& card = m_cards[static_cast<std::size_t>(index.row())];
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

QHash<int, QByteArray> SceneCardModel::roleNames() const {
    return {{categoryRole, "category"}, {titleRole, "title"},     {placedRole, "placed"},
            {placeRole, "place"},       {countRole, "count"},     {glowRole, "glow"},
            {wobbleRole, "wobble"},     {flashRole, "flash"},     {plusNRole, "plusN"},
            {plusTRole, "plusT"},       {doneAgeRole, "doneAge"}, {doneScaleRole, "doneScale"},
            {liftRole, "lift"},         {fanRole, "fan"}};
}

} // namespace quorrel
