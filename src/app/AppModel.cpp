#include "app/AppModel.h"

#include "analysis/ModelStore.h"
#include "app/MainThreadRelay.h"
#include "app/ThumbnailProvider.h"
#include "app/UsageReporter.h"
#include "catalogue/Diag.h"

#include <QQmlEngine>

#include <algorithm>
#include <string>
#include <vector>

namespace quorrel {
namespace {

AppModel* g_instance = nullptr;

// Logs the launch and the installed models; whether the start components are all there.
bool logLaunch(const ModelStore& store) {
    Diag::setEnabled(true);
    Diag::log("launch\n" + Diag::machine());

    std::vector<std::string> installed;
    for (const auto& component : store.manifest().components)
        if (std::find(installed.begin(), installed.end(), component.id) == installed.end() &&
            store.isInstalled(component.id))
            installed.push_back(component.id);
    std::sort(installed.begin(), installed.end());
    std::string list;
    for (const auto& id : installed)
        list += (list.empty() ? "" : ", ") + id;
    Diag::log("models installed: " + (list.empty() ? std::string("none") : list) +
              " · recommended " + std::string(toString(ModelStore::recommendedMode)) +
              " · computeUnits " + std::string(toString(ModelStore::computeUnits)));
    return store.allVerified(store.manifest().startComponents());
}

} // namespace

AppModel::AppModel(AppServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_settings(m_services.home),
      m_relay(std::make_shared<MainThreadRelay>(this)),
      m_installer(m_services, m_settings, m_workers, m_mode),
      m_session(m_services, m_settings, m_workers, m_relay, m_mode,
                logLaunch(*m_services.store) ? SortSession::Phase::Drop
                                             : SortSession::Phase::Setup),
      m_history(m_services, m_settings, m_session), m_desktop(m_services, m_settings, m_session) {
    connect(&m_installer, &ModelInstaller::started, &m_session, [this] { m_session.setError({}); });
    connect(&m_installer, &ModelInstaller::failed, &m_session, &SortSession::setError);
    connect(&m_installer, &ModelInstaller::installed, this, [this] {
        m_session.modelsInstalled();
        m_installer.startBackgroundDownloads();
    });
    // The next sort builds an engine that sees the new models.
    connect(&m_installer, &ModelInstaller::backgroundEnded, &m_session, &SortSession::forgetEngine);

    if (m_settings.takeFirstLaunch() && m_services.reporter)
        m_services.reporter->report("first_launch");
    if (m_session.phase() == SortSession::Phase::Drop)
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
    engine.addImageProvider(ThumbnailProvider::name, new ThumbnailProvider(m_session.thumbStore()));
}

} // namespace quorrel
