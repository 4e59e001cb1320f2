#pragma once

#include "scene/SceneStyle.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorrel::SceneStyleEnum {

Q_NAMESPACE
QML_NAMED_ELEMENT(SceneStyle)

// `SceneStyle` as QML sees it: `SceneStyle.Bubble`, `SceneStyle.CloseUp` (QML reads only
// capitalised names as enumeration values). The numbers are the model's own.
enum class Value {
    Bubble = static_cast<int>(quorrel::SceneStyle::bubble),
    CloseUp = static_cast<int>(quorrel::SceneStyle::closeUp),
};
Q_ENUM_NS(Value)

inline Value of(quorrel::SceneStyle style) {
    return static_cast<Value>(style);
}

inline quorrel::SceneStyle style(Value value) {
    return value == Value::CloseUp ? quorrel::SceneStyle::closeUp : quorrel::SceneStyle::bubble;
}

} // namespace quorrel::SceneStyleEnum
