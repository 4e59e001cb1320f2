/*
 * Builds the sheet's texts from a recorded sort and picks the route of its undo. It keeps no
 * state: the texts follow from the arguments and the date and locale helpers, the route also from
 * how the file system resolves the two folders.
 */
#include "app/PastSortsSheet.h"

#include "app/DisplayPath.h"
#include "platform/text/DateText.h"
#include "scene/SceneCount.h"

namespace quorrel::PastSortsSheet {

namespace {

std::filesystem::path canonical(const std::filesystem::path& path, FileOps& ops) {
    std::filesystem::path resolved;
    // Zero means resolved. The fallback works on the text alone, so "/a/./b/../c" is compared as
    // "/a/c" and a link in it stays unresolved.
    if (ops.resolve(path, resolved) == 0)
        return resolved;
    return path.lexically_normal();
}

QString lastComponent(const std::filesystem::path& path) {
    return DisplayPath::folderName(QString::fromStdString(path.string()));
}

} // namespace

UndoRoute undoRoute(const std::optional<std::filesystem::path>& currentOutput,
                    const std::filesystem::path& listed, FileOps& ops) {
    // Without a current sort there is nothing in the window to clear.
    if (!currentOutput)
        return UndoRoute::past;
    return canonical(*currentOutput, ops) == canonical(listed, ops) ? UndoRoute::current
                                                                    : UndoRoute::past;
}

QString title(const SortRun& run) {
    if (run.sources.empty())
        return QStringLiteral("Sort");
    // A sort of several sources is named after the first alone.
    return lastComponent(run.sources.front());
}

QString count(qint64 n, const QLocale& locale) {
    return SceneCount::text(n, locale);
}

QString detail(const SortRun& run, const QLocale& locale) {
    return QString::fromStdString(DateText::abbreviated(run.createdAt)) +
           QStringLiteral(" \u00B7 ") + count(qint64(run.files.size()), locale) +
           QStringLiteral(" files \u00B7 ") + lastComponent(run.output);
}

QString confirmMessage(const std::filesystem::path& output) {
    return QStringLiteral("Quorrel removes ") + lastComponent(output) +
           QStringLiteral(" and its links. Your files stay exactly where they were.");
}

} // namespace quorrel::PastSortsSheet
