#pragma once

#include "scene/SceneStyleEnum.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The scene's number texts for QML, in the current locale, and the names of its styles.
class SceneTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString count(qint64 n) const;
    // The style's name in every picker.
    Q_INVOKABLE QString styleTitle(quorrel::SceneStyleEnum::Value style) const;
};

} // namespace quorrel
