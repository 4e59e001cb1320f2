#include "scene/SceneCardFrame.h"

#include "scene/CardBeatLevels.h"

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
    map["doneAge"] = levels.doneAge ? *levels.doneAge : -1.0;
    map["doneScale"] = levels.doneAge ? CardBeatLevels::doneMarkScale(*levels.doneAge) : 0.0;
    return map;
}

} // namespace quorrel::SceneCardFrame
