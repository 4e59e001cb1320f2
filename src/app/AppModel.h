#pragma once

#include "app/AppServices.h"
#include "app/DesktopActions.h"
#include "app/HistoryModel.h"
#include "app/ModelInstaller.h"
#include "app/Settings.h"
#include "app/SortSession.h"
#include "app/WorkerThreads.h"
#include "catalogue/SortMode.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace quorrel {

class MainThreadRelay;

// The application's state as QML sees it: the settings, the model installer, the sort session,
// the past sorts and the desktop actions, each a constant property, and the threads and the
// main-thread relay their work shares. Lives on the main thread for the life of the process.
// Destroying it is the quit: the relay closes first, so that nothing a worker still sends is
// applied, then every worker is stopped and joined (or abandoned where it holds only what it
// owns).
//
// In QML it is the singleton `AppModel` of the module Quorrel.App (the application registers
// its instance with `setInstance`); thumbnails are "image://thumbs/<file id>" once
// `installImageProvider` has run on the QML engine. The folder choosers and the alert are Qt
// Widgets dialogs: the application object is a QApplication.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(quorrel::Settings* settings READ settings CONSTANT)
    Q_PROPERTY(quorrel::ModelInstaller* installer READ installer CONSTANT)
    Q_PROPERTY(quorrel::SortSession* session READ session CONSTANT)
    Q_PROPERTY(quorrel::HistoryModel* history READ history CONSTANT)
    Q_PROPERTY(quorrel::DesktopActions* desktop READ desktop CONSTANT)

public:
    // Start-up: restores the settings, logs the launch and the installed models, sends the
    // first-launch event once, and enters `drop` (starting the background downloads) when the
    // start components are installed, else `setup`.
    explicit AppModel(AppServices services, QObject* parent = nullptr);
    ~AppModel() override;

    // The QML singleton: the instance the application registered.
    static void setInstance(AppModel* model);
    static AppModel* create(QQmlEngine* qml, QJSEngine* js);
    // Adds the thumbnail provider "thumbs" to a QML engine.
    void installImageProvider(QQmlEngine& engine) const;

    Settings* settings() { return &m_settings; }
    const Settings& settings() const { return m_settings; }
    ModelInstaller* installer() { return &m_installer; }
    SortSession* session() { return &m_session; }
    const SortSession& session() const { return m_session; }
    HistoryModel* history() { return &m_history; }
    DesktopActions* desktop() { return &m_desktop; }

private:
    AppServices m_services;
    SortMode m_mode = SortMode::quick;
    Settings m_settings;
    // Before the parts that run work, so that it is still there when they stop it.
    WorkerThreads m_workers;
    std::shared_ptr<MainThreadRelay> m_relay;
    ModelInstaller m_installer;
    SortSession m_session;
    HistoryModel m_history;
    DesktopActions m_desktop;
};

} // namespace quorrel
