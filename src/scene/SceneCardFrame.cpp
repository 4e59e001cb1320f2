#include "scene/SceneCardFrame.h"

#include "scene/CardBeatLevels.h"

#include <algorithm>
#include <cmath>

#include <QQmlEngine>
#include <QQmlPropertyMap>

namespace quorrel::SceneCardFrame {

QString title(const Category& card) {
    switch (card.which()) {
    case Category::Case::music:
        return QStringLiteral("Music & sounds");
    case Category::Case::duplicates:
        return QStringLiteral("Duplicates → set aside");
    default:
        return QString::fromStdString(card.folderName());
    }
}

QVariantMap of(const SceneEngine& engine, const SceneLayout& layout, int index, double now,
               bool still) {
    const auto& cards = engine.cards();
    if (index < 0 || index >= static_cast<int>(cards.size()))
        return {};
    const Category& card = cards[static_cast<std::size_t>(index)];
    QVariantMap map;
    map["key"] = QString::fromStdString(card.key());
    map["title"] = title(card);
    auto rect = layout.cards.find(card);
    const bool placed = rect != layout.cards.end();
    map["placed"] = placed;
    map["x"] = placed ? rect->second.x : 0.0;
    map["y"] = placed ? rect->second.y : 0.0;
    map["width"] = placed ? rect->second.width : 0.0;
    map["height"] = placed ? rect->second.height : 0.0;
    auto shown = engine.shown().find(card);
    map["count"] = shown == engine.shown().end() ? 0 : shown->second;
    const auto levels = CardBeatLevels::at(engine.beat(card), now, still);
    map["glow"] = levels.glow;
    map["wobble"] = levels.wobble;
    map["flash"] = levels.flash;
    map["plusN"] = levels.bubble ? levels.bubble->n : 0;
    map["plusT"] = levels.bubble ? levels.bubble->t : 0.0;
    // The mark has popped and its sparkles are gone 0.9 s after completion: from then on the age
    // is the resting one (as under reduce motion), so that a complete card stops changing.
    constexpr double markSettled = 0.9;
    constexpr double restingAge = 9.0;
    const double age = !levels.doneAge                  ? -1.0
                       : *levels.doneAge >= markSettled ? restingAge
                                                        : *levels.doneAge;
    map["doneAge"] = age;
    map["doneScale"] = levels.doneAge ? CardBeatLevels::doneMarkScale(age) : 0.0;
    return map;
}

bool looksSame(const QVariant& a, const QVariant& b) {
    const int type = a.typeId();
    if (type != b.typeId())
        return false;
    switch (type) {
    case QMetaType::Double:
        return std::abs(a.toDouble() - b.toDouble()) < 1e-3;
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), looksSame);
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

} // namespace quorrel::SceneCardFrame

namespace quorrel {

void SceneCardStates::publish(int count, const std::function<QVariantMap(int)>& values) {
    while (static_cast<int>(m_states.size()) < count) {
        auto* state = new QQmlPropertyMap(m_owner);
        // Handed to QML by the scene, but never QML's to collect.
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
        m_states.push_back(state);
    }
    for (int i = 0; i < count; ++i) {
        QQmlPropertyMap* state = m_states[static_cast<std::size_t>(i)];
        const QVariantMap map = values(i);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // An unchanged value is not set again: a change signal sets off every binding on it.
            // (A key not set yet reads as an invalid value, which looks like nothing else.)
            if (!SceneCardFrame::looksSame(state->value(it.key()), it.value()))
                state->insert(it.key(), it.value());
        }
    }
}

QObject* SceneCardStates::at(int index) const {
    if (index < 0 || index >= static_cast<int>(m_states.size()))
        return nullptr;
    return m_states[static_cast<std::size_t>(index)];
}

} // namespace quorrel
