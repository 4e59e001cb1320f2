#include "app/AppModel.h"

#include "analysis/ModelStore.h"
#include "app/MainThreadRelay.h"
#include "app/SourceCheck.h"
#include "app/ThumbnailProvider.h"
#include "app/UsageReporter.h"
#include "catalogue/Diag.h"
#include "engine/SortEngine.h"
#include "scene/CardCategory.h"

#include <QQmlEngine>

#include <algorithm>

namespace quorrel {
namespace {

AppModel* g_instance = nullptr;

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QUrl toUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(toQString(path));
}

} // namespace

AppModel::AppModel(AppServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_settings(m_services.home),
      m_installer(m_services, m_settings, m_workers, m_mode),
      m_relay(std::make_shared<MainThreadRelay>(this)),
      m_thumbs(std::make_shared<ThumbnailStore>()) {
    connect(&m_installer, &ModelInstaller::started, this, [this] { setError({}); });
    connect(&m_installer, &ModelInstaller::failed, this, &AppModel::setError);
    connect(&m_installer, &ModelInstaller::installed, this, [this] {
        setPhase(Phase::Drop);
        m_installer.startBackgroundDownloads();
    });
    // The next sort builds an engine that sees the new models.
    connect(&m_installer, &ModelInstaller::backgroundEnded, this, [this] { m_engine = nullptr; });

    const ModelStore& modelStore = *m_services.store;
    Diag::setEnabled(true);
    Diag::log("launch\n" + Diag::machine());

    std::vector<std::string> installed;
    for (const auto& component : modelStore.manifest().components)
        if (std::find(installed.begin(), installed.end(), component.id) == installed.end() &&
            modelStore.isInstalled(component.id))
            installed.push_back(component.id);
    std::sort(installed.begin(), installed.end());
    std::string list;
    for (const auto& id : installed)
        list += (list.empty() ? "" : ", ") + id;
    Diag::log("models installed: " + (list.empty() ? std::string("none") : list) +
              " · recommended " + std::string(toString(ModelStore::recommendedMode)) +
              " · computeUnits " + std::string(toString(ModelStore::computeUnits)));

    if (m_settings.takeFirstLaunch() && m_services.reporter)
        m_services.reporter->report("first_launch");

    m_phase = modelStore.allVerified(modelStore.manifest().startComponents()) ? Phase::Drop
                                                                              : Phase::Setup;
    if (m_phase == Phase::Drop)
        m_installer.startBackgroundDownloads();
}

AppModel::~AppModel() {
    m_relay->close();
    m_workers.shutDown();
    if (g_instance == this)
        g_instance = nullptr;
}

void AppModel::setInstance(AppModel* model) {
    g_instance = model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    if (g_instance)
        QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void AppModel::installImageProvider(QQmlEngine& engine) const {
    engine.addImageProvider(ThumbnailProvider::name, new ThumbnailProvider(m_thumbs));
}

QString AppModel::modeName() const {
    return QString::fromUtf8(toString(m_mode).data());
}

// Setters of the fields the screens assign.

void AppModel::setCustomFolders(const QString& text) {
    if (m_customFolders == text)
        return;
    m_customFolders = text;
    emit customFoldersChanged();
}

void AppModel::setShowPastSorts(bool show) {
    if (m_showPastSorts == show)
        return;
    m_showPastSorts = show;
    emit showPastSortsChanged();
}

QList<QUrl> AppModel::sourceUrls() const {
    QList<QUrl> urls;
    for (const auto& source : m_sources)
        urls.append(toUrl(source));
    return urls;
}

QStringList AppModel::folderKeys() const {
    QStringList keys;
    for (const auto& category : m_folders)
        keys.append(QString::fromStdString(category.key()));
    return keys;
}

QUrl AppModel::runOutput() const {
    return m_run ? toUrl(m_run->output) : QUrl();
}

// Private setters: each notifies only on a change.

void AppModel::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void AppModel::setError(const QString& error) {
    if (m_error == error && m_error.isNull() == error.isNull())
        return;
    m_error = error;
    emit errorChanged();
}

void AppModel::setUndoNote(const QString& note) {
    if (m_undoNote == note && m_undoNote.isNull() == note.isNull())
        return;
    m_undoNote = note;
    emit undoNoteChanged();
}

void AppModel::setFileCount(int count) {
    if (m_fileCount == count)
        return;
    m_fileCount = count;
    emit fileCountChanged();
}

void AppModel::setOverLimit(std::int64_t count) {
    if (m_overLimit == count)
        return;
    m_overLimit = count;
    emit overLimitChanged();
}

void AppModel::setPass1Done(bool done) {
    if (m_pass1Done == done)
        return;
    m_pass1Done = done;
    emit pass1DoneChanged();
}

void AppModel::setNaming(std::optional<SortEvent::Naming> naming) {
    const bool same =
        m_naming.has_value() == naming.has_value() &&
        (!naming || (m_naming->done == naming->done && m_naming->total == naming->total));
    if (same)
        return;
    m_naming = naming;
    emit namingChanged();
}

void AppModel::setPreparingSince(const QDateTime& since) {
    if (m_preparingSince == since && m_preparingSince.isValid() == since.isValid())
        return;
    m_preparingSince = since;
    emit preparingSinceChanged();
}

void AppModel::setSlowNote(const QString& note) {
    if (m_slowNote == note && m_slowNote.isNull() == note.isNull())
        return;
    m_slowNote = note;
    emit slowNoteChanged();
}

void AppModel::setRun(std::optional<SortRun> run) {
    const bool had = m_run.has_value();
    m_run = std::move(run);
    if (had || m_run)
        emit runChanged();
}

void AppModel::setSources(std::vector<std::filesystem::path> sources) {
    if (m_sources == sources)
        return;
    m_sources = std::move(sources);
    emit sourcesChanged();
}

void AppModel::addFolder(const Category& category) {
    const Category card = cardCategory(category);
    if (std::find(m_folders.begin(), m_folders.end(), card) != m_folders.end())
        return;
    m_folders.push_back(card);
    emit foldersChanged();
}

// Derived values.

bool AppModel::sortsQuick() const {
    if (m_mode == SortMode::quick)
        return true;
    std::vector<ModelComponent> precise;
    for (const auto& component : store().manifest().components)
        if (!component.isOnDemand() && !component.isSpeech())
            precise.push_back(component);
    return !store().allVerified(precise);
}

} // namespace quorrel
