/*
 * Shortens folder paths by comparing text; apart from asking Qt for the home folder, nothing here
 * depends on the disk.
 */
#include "app/DisplayPath.h"

#include <QDir>

namespace quorrel::DisplayPath {

QString tilde(const QString& path, const QString& home) {
    if (path.isEmpty() || home.isEmpty())
        return path;
    // Cleaning drops a trailing slash, so a home of "/home/al/" still matches.
    const QString base = QDir::cleanPath(home);
    if (base == QLatin1String("/") || !base.startsWith(QLatin1Char('/')))
        return path;
    if (path == base || path == base + QLatin1Char('/'))
        return QStringLiteral("~");
    // The slash stays in the remainder: "/home/al/x" becomes "~" and "/x".
    if (path.startsWith(base + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(base.size());
    return path;
}

QString tilde(const QString& path) {
    return tilde(path, QDir::homePath());
}

QString folderName(const QString& path) {
    // Without cleaning, "/a/b/" would give an empty name instead of "b".
    QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("/"))
        return clean;
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? clean : clean.mid(slash + 1);
}

} // namespace quorrel::DisplayPath
