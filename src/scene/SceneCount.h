#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quorrel {

// Integers as the scene and the undo notes show them: the locale's integer format with every
// narrow no-break space turned into a no-break space.
namespace SceneCount {

QString text(qint64 n, const QLocale& locale = QLocale());

// The digit groups of `text` split at spaces and no-break spaces, for counters that set their
// groups apart; locales grouping with commas or points give one group.
QStringList groups(qint64 n, const QLocale& locale = QLocale());

} // namespace SceneCount
} // namespace quorrel
