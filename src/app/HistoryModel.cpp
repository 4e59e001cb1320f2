/*
 * Keeps a snapshot of the sorts found on disk and carries out undo and move. Undoing the window's
 * current sort first stops and clears it, while another sort goes straight to the organizer. An
 * undo ends in a note or the session's error line, and then in `undone`. A move works on a copy of
 * the run that reaches the session only after it succeeded. Rows change only in `reload`, so an
 * undo that bypasses `undoListed` does not refresh them by itself.
 */
#include "app/HistoryModel.h"

#include "app/PastSortsSheet.h"
#include "app/Settings.h"
#include "app/SortSession.h"
#include "organizer/History.h"
#include "organizer/Refile.h"
#include "organizer/Undo.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <system_error>

namespace quorrel {
namespace {

constexpr const char* undoFailed = "Couldn't undo that sort: ";

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::optional<std::filesystem::path> localPath(const QUrl& url) {
    // A remote URL or a relative path gives none, and the undo that asked then does nothing.
    if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
        return std::nullopt;
    return std::filesystem::path(QDir::cleanPath(url.toLocalFile()).toStdString());
}

// The locale's integer with grouping, every narrow no-break space made a no-break space.
QString localeInteger(std::int64_t value) {
    QString text = QLocale().toString(static_cast<qlonglong>(value));
    text.replace(QChar(0x202F), QChar(0x00A0));
    return text;
}

} // namespace

HistoryModel::HistoryModel(const AppServices& services, const Settings& settings,
                           SortSession& session, QObject* parent)
    : QAbstractListModel(parent), m_services(services), m_settings(settings), m_session(session) {
    // The session outlives this model, so naming the model as context is what ends the connection
    // in time.
    connect(&m_session, &SortSession::startRequested, this, [this] { setUndoNote({}); });
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const SortRun& run = m_runs[static_cast<std::size_t>(index.row())];
    switch (role) {
    case titleRole:
        return PastSortsSheet::title(run);
    case detailRole:
        return PastSortsSheet::detail(run);
    case outputRole:
        return QUrl::fromLocalFile(toQString(run.output));
    case nameRole:
        return toQString(run.output.filename());
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryModel::roleNames() const {
    return {
        {titleRole, "title"}, {detailRole, "detail"}, {outputRole, "output"}, {nameRole, "name"}};
}

std::vector<SortRun> HistoryModel::recorded() const {
    std::vector<std::filesystem::path> roots{m_services.home / "Quorrel"};
    // `volumeRoots` may be unset; then only the other folders are searched.
    if (m_services.volumeRoots)
        for (const auto& volume : m_services.volumeRoots())
            roots.push_back(volume / "Quorrel");
    if (m_settings.outputPath())
        roots.push_back(*m_settings.outputPath());
    // One root reached twice (the chosen output folder is the default one, a link to it) is
    // read once; the history also knows each record by its file.
    std::vector<std::filesystem::path> distinct;
    for (const auto& root : roots) {
        std::error_code ignored;
        // Resolves links and accepts a path whose last parts do not exist, so a folder that was
        // never made is no error. When resolving fails the result is empty, and the root is used
        // as written.
        auto canonical = std::filesystem::weakly_canonical(root, ignored);
        if (canonical.empty())
            canonical = root;
        if (std::find(distinct.begin(), distinct.end(), canonical) == distinct.end())
            distinct.push_back(canonical);
    }
    return Organizer::history(distinct);
}

void HistoryModel::reload() {
    // Taken before the rows are replaced, since `count` reads them directly. `countChanged`
    // follows the reset, so whoever reacts to it reads the new list.
    const int before = count();
    beginResetModel();
    m_runs = recorded();
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void HistoryModel::setSheetOpen(bool open) {
    if (m_sheetOpen == open)
        return;
    m_sheetOpen = open;
    emit sheetOpenChanged();
}

void HistoryModel::setUndoNote(const QString& note) {
    // Qt compares a null and an empty text as equal, so nullness is compared separately and a
    // change between the two still notifies.
    if (m_undoNote == note && m_undoNote.isNull() == note.isNull())
        return;
    m_undoNote = note;
    emit undoNoteChanged();
}

void HistoryModel::undoCurrent() {
    // The order matters: the sort is told to stop before its folder is undone, and the folder's
    // path is copied out before the window is cleared. Without a current run the window is still
    // cleared, but nothing is undone.
    m_session.stopSort();
    std::optional<std::filesystem::path> output;
    if (m_session.run())
        output = m_session.run()->output;
    m_session.newShoot();
    if (output)
        undo(*output);
}

void HistoryModel::undo(const QUrl& output) {
    if (const auto path = localPath(output))
        undo(*path);
}

void HistoryModel::undo(const std::filesystem::path& output) {
    try {
        // When the undo throws, the note is not touched, so an earlier one stays beside the new
        // error. `undone` is sent in both cases.
        setUndoNote(undoNoteText(Organizer::undo(output), output));
    } catch (const std::exception& error) {
        m_session.setError(undoFailed + QString::fromStdString(error.what()));
    }
    emit undone();
}

void HistoryModel::undoListed(const std::filesystem::path& output) {
    std::optional<std::filesystem::path> current;
    if (m_session.run())
        current = m_session.run()->output;
    // The current folder is read before this choice because `undoCurrent` clears the session. The
    // reload comes after either route, so the list shows what the undo left on disk.
    if (PastSortsSheet::undoRoute(current, output) == PastSortsSheet::UndoRoute::current)
        undoCurrent();
    else
        undo(output);
    reload();
}

QString HistoryModel::undoNoteText(const UndoReport& report, const std::filesystem::path& output) {
    // One kept item is enough to choose this sentence, which leaves out the number of removed
    // links.
    if (!report.kept.empty())
        return "Sort undone. " + QString::number(report.kept.size()) + " item(s) stayed in " +
               toQString(output.filename()) +
               " because removing them could lose data (files you added there, or originals "
               "deleted since).";
    return "Sort undone: " + localeInteger(report.removed) +
           " links removed, your files are exactly where they were.";
}

void HistoryModel::refile(qint64 fileId, const QString& categoryKey) {
    // A key that names no category ends here without an error.
    const auto target = Category::fromKey(categoryKey.toStdString());
    if (target)
        refile(static_cast<std::int64_t>(fileId), *target);
}

void HistoryModel::refile(std::int64_t fileId, const Category& target) {
    const auto& run = m_session.run();
    if (!run)
        return;
    const auto& files = run->files;
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const SortedFile& file) { return file.id == fileId; });
    // Returns before the run is copied when there is nothing to move.
    if (found == files.end() || found->category == target)
        return;
    // The organizer gets a copy, so if it throws partway the session still holds the run as it
    // was.
    SortRun copy = *run;
    try {
        SortedFile moved = Organizer::refile(copy, fileId, target);
        m_session.refiled(std::move(copy), std::move(moved));
    } catch (const std::exception& error) {
        m_session.setError(QString::fromStdString(error.what()));
    }
}

} // namespace quorrel
