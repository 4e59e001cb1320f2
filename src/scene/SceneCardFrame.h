#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

#include <QString>
#include <QVariantMap>

namespace quorrel {

// What a category card draws in one frame, as a map for QML: "key", "title", "placed" (the
// layout has a place for it; a card without one is not drawn), "x", "y", "width", "height",
// "count", the beat levels "glow", "wobble", "flash", the "+n" bubble
// "plusN" (0: none) and "plusT", "doneAge" (-1 while the card is not complete) and "doneScale".
namespace SceneCardFrame {

QVariantMap of(const SceneEngine& engine, const SceneLayout& layout, int index, double now,
               bool still);

// The card's title: its folder's name; the music card also holds the sounds, and duplicates
// are set aside.
QString title(const Category& card);

} // namespace SceneCardFrame
} // namespace quorrel
