#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class QObject;
class QQmlPropertyMap;

namespace quorrel {

// What a category card draws in one frame, as a map for QML: "key", "title", "placed" (the
// layout has a place for it; a card without one is not drawn), "x", "y", "width", "height",
// "count", the beat levels "glow", "wobble", "flash", the "+n" bubble
// "plusN" (0: none) and "plusT", "doneAge" (-1 while the card is not complete; 9, at rest, once
// the mark has settled) and "doneScale".
namespace SceneCardFrame {

QVariantMap of(const SceneEngine& engine, const SceneLayout& layout, int index, double now,
               bool still);

// The card's title: its folder's name; the music card also holds the sounds, and duplicates
// are set aside.
QString title(const Category& card);

// Whether two frame values draw the same: numbers within a thousandth (of a point, a second or
// a level) count as equal, and lists and maps are compared item by item. The layout eases
// towards its places by ever smaller steps, which no one sees once they are this small.
bool looksSame(const QVariant& a, const QVariant& b);

} // namespace SceneCardFrame

// The cards' frame values for QML as one object per card, whose properties (the keys of its map)
// signal only when their own value changes (as `looksSame` tells): a card's bindings run again
// for what moved, not for every card on every frame. Main thread only.
class SceneCardStates {
public:
    // The objects are children of `owner`.
    explicit SceneCardStates(QObject* owner) : m_owner(owner) {}

    // Sets cards 0 to count - 1 from values(i); the objects of cards past `count` keep theirs
    // (their delegates are gone).
    void publish(int count, const std::function<QVariantMap(int)>& values);
    // Card `index`'s object; null out of range.
    QObject* at(int index) const;

private:
    QObject* m_owner;
    std::vector<QQmlPropertyMap*> m_states;
};

} // namespace quorrel
