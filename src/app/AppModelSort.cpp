// Starting and running a sort, and the sort's events into the state.
#include "app/AppModel.h"

namespace quorrel {

struct AppModel::SortTask {};
struct AppModel::EngineLoad {};

void AppModel::start(const QList<QUrl>& sources) {
    std::vector<std::filesystem::path> paths;
    for (const auto& url : sources)
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    start(paths);
}

void AppModel::start(const std::vector<std::filesystem::path>&) {}
void AppModel::stopSort() {}
void AppModel::clearResults() {}
void AppModel::newShoot() {}
void AppModel::handle(const SortEvent&) {}

} // namespace quorrel
