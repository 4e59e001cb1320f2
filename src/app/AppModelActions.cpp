// Result, history and diagnostics actions.
#include "app/AppModel.h"

#include "app/DisplayPath.h"
#include "catalogue/Diag.h"
#include "organizer/History.h"
#include "organizer/Refile.h"
#include "organizer/Undo.h"
#include "scene/CardCategory.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <map>
#include <system_error>
#include <unordered_map>

namespace quorrel {
namespace {

constexpr const char* undoFailed = "Couldn't undo that sort: ";

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QUrl toUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(toQString(path));
}

std::optional<std::filesystem::path> localPath(const QUrl& url) {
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

void AppModel::refile(qint64 fileId, const QString& categoryKey) {
    const auto target = Category::fromKey(categoryKey.toStdString());
    if (target)
        refile(static_cast<std::int64_t>(fileId), *target);
}

void AppModel::refile(std::int64_t fileId, const Category& target) {
    if (!m_run)
        return;
    const auto& files = m_run->files;
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const SortedFile& file) { return file.id == fileId; });
    if (found == files.end() || found->category == target)
        return;
    SortRun copy = *m_run;
    try {
        SortedFile moved = Organizer::refile(copy, fileId, target);
        setRun(std::move(copy));
        m_refined.append(std::move(moved));
        addFolder(target);
    } catch (const std::exception& error) {
        setError(QString::fromStdString(error.what()));
    }
}

void AppModel::revealOutput() {
    if (m_run && m_services.reveal)
        m_services.reveal(m_run->output);
}

void AppModel::revealFile(qint64 fileId) {
    if (const auto latest = latestFile(static_cast<std::int64_t>(fileId)))
        revealFile(*latest);
}

void AppModel::revealFile(const SortedFile& file) {
    if (!m_run || !m_services.reveal)
        return;
    // The record's path is outside input: only a plain folder-and-name path inside the output
    // folder is shown; anything else (or a file not placed yet) is refused.
    const auto relative = file.safeRelativePath();
    if (!relative)
        return;
    m_services.reveal(m_run->output / *relative);
}

void AppModel::undoCurrent() {
    stopSort();
    std::optional<std::filesystem::path> output;
    if (m_run)
        output = m_run->output;
    newShoot();
    if (output)
        undo(*output);
}

void AppModel::undo(const QUrl& output) {
    if (const auto path = localPath(output))
        undo(*path);
}

void AppModel::undo(const std::filesystem::path& output) {
    try {
        setUndoNote(undoNoteText(Organizer::undo(output), output));
    } catch (const std::exception& error) {
        setError(undoFailed + QString::fromStdString(error.what()));
    }
    emit stateChanged();
}

QString AppModel::undoNoteText(const UndoReport& report, const std::filesystem::path& output) {
    if (!report.kept.empty())
        return "Sort undone. " + QString::number(report.kept.size()) + " item(s) stayed in " +
               toQString(output.filename()) +
               " because removing them could lose data (files you added there, or originals "
               "deleted since).";
    return "Sort undone: " + localeInteger(report.removed) +
           " links removed, your files are exactly where they were.";
}

std::vector<SortRun> AppModel::pastRunRecords() const {
    std::vector<std::filesystem::path> roots{m_services.home / "Quorrel"};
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
        auto canonical = std::filesystem::weakly_canonical(root, ignored);
        if (canonical.empty())
            canonical = root;
        if (std::find(distinct.begin(), distinct.end(), canonical) == distinct.end())
            distinct.push_back(canonical);
    }
    return Organizer::history(distinct);
}

QVariantList AppModel::pastRuns() const {
    QVariantList list;
    for (const auto& run : pastRunRecords()) {
        QList<QUrl> sources;
        for (const auto& source : run.sources)
            sources.append(toUrl(source));
        std::int64_t photos = 0, videos = 0;
        for (const auto& file : run.files) {
            photos += file.kind == MediaKind::photo;
            videos += file.kind == MediaKind::video;
        }
        list.append(QVariantMap{{"output", toUrl(run.output)},
                                {"outputPath", toQString(run.output)},
                                {"name", toQString(run.output.filename())},
                                {"createdAt", QDateTime::fromSecsSinceEpoch(
                                                  std::chrono::duration_cast<std::chrono::seconds>(
                                                      run.createdAt.time_since_epoch())
                                                      .count())},
                                {"sources", QVariant::fromValue(sources)},
                                {"fileCount", static_cast<qlonglong>(run.files.size())},
                                {"photos", static_cast<qlonglong>(photos)},
                                {"videos", static_cast<qlonglong>(videos)}});
    }
    return list;
}

std::optional<SortedFile> AppModel::latestFile(std::int64_t fileId) const {
    const auto find = [fileId](const std::vector<SortedFile>& files) -> const SortedFile* {
        const auto found = std::find_if(files.rbegin(), files.rend(),
                                        [&](const SortedFile& file) { return file.id == fileId; });
        return found == files.rend() ? nullptr : &*found;
    };
    if (const auto* file = find(m_refined.values()))
        return *file;
    if (m_run)
        if (const auto* file = find(m_run->files))
            return *file;
    if (const auto* file = find(m_analyzed.values()))
        return *file;
    return std::nullopt;
}

std::vector<std::pair<Category, int>> AppModel::categoryCountList() const {
    std::unordered_map<std::int64_t, const SortedFile*> latest;
    std::vector<std::int64_t> order;
    const auto put = [&](const SortedFile& file) {
        if (latest.insert_or_assign(file.id, &file).second)
            order.push_back(file.id);
    };
    for (const auto& file : m_run ? m_run->files : m_analyzed.values())
        put(file);
    for (const auto& file : m_refined.values())
        put(file);
    std::vector<std::pair<Category, int>> counts;
    for (const auto id : order) {
        const Category card = cardCategory(latest[id]->category);
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& entry) { return entry.first == card; });
        if (found == counts.end())
            counts.emplace_back(card, 1);
        else
            ++found->second;
    }
    return counts;
}

QVariantMap AppModel::categoryCounts() const {
    QVariantMap map;
    for (const auto& [category, count] : categoryCountList())
        map.insert(QString::fromStdString(category.key()), count);
    return map;
}

void AppModel::chooseOutputFolder() {
    if (!m_services.chooseFolder)
        return;
    const auto chosen =
        m_services.chooseFolder({m_settings.outputLocation(), "Save here",
                                 "Choose where Quorrel puts the sorted folders", true});
    if (chosen && !chosen->isEmpty())
        m_settings.setOutputFolder(*chosen);
}

void AppModel::chooseSourceFolder() {
    if (!m_services.chooseFolder)
        return;
    const auto chosen = m_services.chooseFolder(
        {m_settings.sourceFolder(), "Choose", "Choose the folder Quorrel should sort", false});
    if (chosen && !chosen->isEmpty())
        m_settings.setSourceFolder(*chosen);
}

void AppModel::copyDiagnostics() {
    Diag::log("diagnostics copied");
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(Diag::report()));
    }
    if (m_services.showAlert)
        m_services.showAlert("Diagnostics copied",
                             "Paste them into your message to us. They hold timings and this "
                             "computer's model, never your file names.");
}

void AppModel::showDiagnosticsInFinder() {
    Diag::flush();
    if (m_services.reveal)
        m_services.reveal(Diag::url());
}

QString AppModel::displayPath(const QUrl& folder) const {
    const QString path =
        folder.isLocalFile() ? QDir::cleanPath(folder.toLocalFile()) : folder.toString();
    return DisplayPath::tilde(path, toQString(m_services.home));
}

QVariantMap AppModel::file(qint64 fileId) const {
    const auto latest = latestFile(static_cast<std::int64_t>(fileId));
    return latest ? SortedFileListModel::describe(*latest) : QVariantMap();
}

} // namespace quorrel
