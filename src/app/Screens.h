#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The screens' texts and tests for QML, each a thin call of the pure functions beside it
// (ByteCount, DisplayPath, FileRow, SetupScreen, StartCard), so that the views only lay out and
// bind. Stateless; main thread.
class Screens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The font with letters spaced by `spacing` logical pixels (negative: tighter).
    Q_INVOKABLE QFont spaced(const QFont& font, double spacing) const;

    // "12 KB", "1.5 MB", "Zero KB".
    Q_INVOKABLE QString bytes(qint64 count) const;
    // A folder's path with the home folder as "~"; the empty text for an empty URL.
    Q_INVOKABLE QString displayPath(const QUrl& folder) const;
    // The file-system path of a file URL; empty for anything else.
    Q_INVOKABLE QString localPath(const QUrl& url) const;
    // The name a file manager shows for the folder.
    Q_INVOKABLE QString folderName(const QUrl& folder) const;

    Q_INVOKABLE double setupFill(qint64 done, qint64 total) const;
    Q_INVOKABLE QString setupCaption(qint64 done, qint64 total) const;
    Q_INVOKABLE QString setupButtonTitle(qint64 startBytes) const;
    Q_INVOKABLE QVariantList setupRows(qint64 startBytes, qint64 setupBytes) const;

    // Whether a sort of `source` now would copy its files (the output folder the organizer
    // will make lies on another disk); `outputFolder` empty for the default place.
    Q_INVOKABLE bool copiesFiles(const QUrl& source, const QUrl& outputFolder) const;
    Q_INVOKABLE QString sortLabel(const QUrl& source) const;

    // A row's new name as rich text: the search's first occurrence on `color`, the whole
    // shortened to `elided` (the middle elision of the name at the row's width).
    // The application's version, as the diagnostics name it: "0.1.0 (build)".
    Q_INVOKABLE QString version() const;

    Q_INVOKABLE QString nameMarkup(const QString& name, qint64 markStart, qint64 markLength,
                                   const QString& elided, const QString& color) const;
};

} // namespace quorrel
