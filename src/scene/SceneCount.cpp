#include "scene/SceneCount.h"

namespace quorrel::SceneCount {

QString text(qint64 n, const QLocale& locale) {
    return locale.toString(n).replace(QChar(0x202F), QChar(0x00A0));
}

QStringList groups(qint64 n, const QLocale& locale) {
    QStringList groups;
    QString group;
    for (QChar c : text(n, locale)) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F)) {
            if (!group.isEmpty())
                groups.append(group);
            group.clear();
        } else {
            group.append(c);
        }
    }
    if (!group.isEmpty())
        groups.append(group);
    return groups;
}

} // namespace quorrel::SceneCount
