// Model downloads.
#include "app/AppModel.h"

#include "analysis/ModelStore.h"

namespace quorrel {

void AppModel::downloadModels() {}
void AppModel::startBackgroundDownloads() {}
QString AppModel::modelMirror() const {
    return {};
}
void AppModel::setModelMirror(const QString&) {}
void AppModel::install(bool) {}
std::vector<ModelComponent> AppModel::modeList() const {
    return {};
}
void AppModel::pruneInBackground() const {}

} // namespace quorrel
