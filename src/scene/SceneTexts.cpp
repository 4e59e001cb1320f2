/*
 * Passes QML's calls on to `SceneCount` and the style functions, turning UTF-8 titles into
 * QString.
 */
#include "scene/SceneTexts.h"

#include "scene/SceneCount.h"

namespace quorrel {

QString SceneTexts::count(qint64 n) const {
    return SceneCount::text(n);
}

QString SceneTexts::styleTitle(SceneStyleEnum::Value style) const {
    return QString::fromUtf8(title(SceneStyleEnum::style(style)));
}

} // namespace quorrel
