/*
 * Builds the plain texts and the rich text of one row. The range found by `highlight` goes to
 * `markup`, which cuts the name around the ellipsis and lets `piece` escape each part and colour
 * its share of the range. Positions count in the full name before escaping.
 */
#include "app/FileRow.h"

#include "platform/text/TextFold.h"

#include <algorithm>

namespace quorrel::FileRow {

namespace {

const QChar ellipsis(0x2026);

QString marked(const QString& text, const QString& color) {
    if (text.isEmpty())
        return {};
    // Both values go into one `arg` call, so a "%1" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("<span style=\"background-color:%1\">%2</span>")
        .arg(color, text.toHtmlEscaped());
}

// The part [from, to) of the name, with the marked range on its background.
QString piece(const QString& name, qsizetype from, qsizetype to, Highlight mark,
              const QString& color) {
    const qsizetype markEnd = mark.start + mark.length;
    // Clamping cuts the mark to this part: for [0, 4) a mark over [2, 7) becomes [2, 4), and one
    // over [5, 8) becomes empty at 4.
    const qsizetype a = std::clamp(mark.start, from, to), b = std::clamp(markEnd, from, to);
    if (mark.length == 0 || a >= b)
        return name.mid(from, to - from).toHtmlEscaped();
    return name.mid(from, a - from).toHtmlEscaped() + marked(name.mid(a, b - a), color) +
           name.mid(b, to - b).toHtmlEscaped();
}

} // namespace

QString newName(const SortedFile& file) {
    return QString::fromStdString(file.newName());
}

QString oldName(const SortedFile& file) {
    return QString::fromStdString(file.original.filename().string());
}

bool litByQuery(const QString& newName, const QString& query) {
    if (query.isEmpty() || newName.isEmpty())
        return false;
    return TextFold::containsIgnoringCase(newName.toStdString(), query.toStdString());
}

Highlight highlight(const QString& newName, const QString& query) {
    if (query.isEmpty())
        return {};
    const qsizetype at = newName.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return {at, query.size()};
}

QString markup(const QString& name, Highlight mark, const QString& elided, const QString& color) {
    const qsizetype cut = elided.indexOf(ellipsis);
    if (elided.size() >= name.size() || cut < 0)
        return piece(name, 0, name.size(), mark, color);
    // For "holiday.jpg" elided to "hol…jpg", head and tail are both 3, so the parts are [0, 3) and
    // [8, 11) of the full name.
    const qsizetype head = cut, tail = elided.size() - cut - 1;
    return piece(name, 0, head, mark, color) + ellipsis +
           piece(name, name.size() - tail, name.size(), mark, color);
}

QString dragText(qint64 id) {
    return QString::number(id);
}

} // namespace quorrel::FileRow
