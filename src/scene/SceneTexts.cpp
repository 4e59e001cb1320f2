#include "scene/SceneTexts.h"

#include "scene/SceneCount.h"

namespace quorrel {

QString SceneTexts::count(qint64 n) const {
    return SceneCount::text(n);
}

QStringList SceneTexts::counterGroups(qint64 n) const {
    return SceneCount::groups(n);
}

} // namespace quorrel
