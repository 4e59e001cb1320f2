#pragma once

#include "organizer/SortedFile.h"

#include <QString>
#include <QtGlobal>

namespace quorrel {

// What one row of the results browser shows of a sorted file, apart from its picture. Pure.
namespace FileRow {

// The first occurrence of the search text in a name, in UTF-16 code units; `length` 0 when
// there is none.
struct Highlight {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Highlight&) const = default;
};

// The file's name inside the output folder (empty until it is placed) and the name of the
// untouched source file.
QString newName(const SortedFile& file);
QString oldName(const SortedFile& file);

// The search lights the row when the new name contains the query, ignoring letter case the way
// the user's locale does; an empty query lights nothing.
bool litByQuery(const QString& newName, const QString& query);

// The marked part of the new name: the first case-insensitive occurrence of the query, letter
// by letter, with neither locale nor accent folding.
Highlight highlight(const QString& newName, const QString& query);

// The name as rich text with the highlight on a background of `color` (an "#rrggbb" text),
// elided in the middle to `elided` when that is shorter than the name: `elided` must be the
// name's start, "…" and its end, as a middle elision makes it. Marked text cut away by the
// elision is simply not shown.
QString markup(const QString& name, Highlight mark, const QString& elided, const QString& color);

// The text a dragged row carries: the file's id as a plain decimal integer.
QString dragText(qint64 id);

} // namespace FileRow
} // namespace quorrel
