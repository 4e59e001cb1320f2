// Result, history and diagnostics actions.
#include "app/AppModel.h"

namespace quorrel {

void AppModel::refile(qint64, const QString&) {}
void AppModel::refile(std::int64_t, const Category&) {}
void AppModel::revealOutput() {}
void AppModel::revealFile(qint64) {}
void AppModel::revealFile(const SortedFile&) {}
void AppModel::undoCurrent() {}
void AppModel::undo(const QUrl&) {}
void AppModel::undo(const std::filesystem::path&) {}
QVariantList AppModel::pastRuns() const {
    return {};
}
std::vector<SortRun> AppModel::pastRunRecords() const {
    return {};
}
QVariantMap AppModel::categoryCounts() const {
    return {};
}
std::vector<std::pair<Category, int>> AppModel::categoryCountList() const {
    return {};
}
void AppModel::chooseOutputFolder() {}
void AppModel::chooseSourceFolder() {}
void AppModel::copyDiagnostics() {}
void AppModel::showDiagnosticsInFinder() {}
bool AppModel::canLink(const QList<QUrl>&, const QUrl&) const {
    return true;
}
QString AppModel::displayPath(const QUrl& folder) const {
    return folder.toLocalFile();
}
QString AppModel::categoryTitle(const QString& key) const {
    const auto category = Category::fromKey(key.toStdString());
    return category ? QString::fromStdString(category->folderName()) : QString();
}
QVariantMap AppModel::file(qint64) const {
    return {};
}

} // namespace quorrel
