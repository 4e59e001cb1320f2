#pragma once

#include "app/AppServices.h"
#include "catalogue/SortMode.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorrel {

class MainThreadRelay;
class ModelStore;
class Settings;
class WorkerThreads;
struct ModelComponent;

// The models on this computer: the foreground download of the start components (the setup
// screen's), the background downloads of the rest of the mode's components, their progress,
// the choice of a folder to install from (the model mirror of the settings) and the pruning of
// files no component uses any more. In QML it is `AppModel.installer`.
//
// Main thread only. Installs run on the application's worker threads and report back through a
// relay to this object; a quit stops them. The outcome of an install is told by signals: the
// application state moves on to the drop phase when the start components are in.
class ModelInstaller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The installer is AppModel.installer")

    Q_PROPERTY(qint64 downloadDone READ downloadDone NOTIFY downloadDoneChanged)
    Q_PROPERTY(qint64 downloadTotal READ downloadTotal NOTIFY downloadTotalChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(
        bool backgroundDownloading READ backgroundDownloading NOTIFY backgroundDownloadingChanged)
    Q_PROPERTY(qint64 startBytes READ startBytes CONSTANT)
    Q_PROPERTY(qint64 setupDownloadBytes READ setupDownloadBytes CONSTANT)
    Q_PROPERTY(qint64 preciseDownloadBytes READ preciseDownloadBytes CONSTANT)

public:
    // Uses the services' store, clock and folder chooser; `settings` and `workers` outlive it.
    ModelInstaller(const AppServices& services, Settings& settings, WorkerThreads& workers,
                   SortMode mode, QObject* parent = nullptr);
    ~ModelInstaller() override;

    qint64 downloadDone() const { return m_downloadDone; }
    qint64 downloadTotal() const { return m_downloadTotal; }
    bool downloading() const { return m_downloading; }
    bool backgroundDownloading() const { return m_backgroundDownloading; }
    qint64 startBytes() const;
    qint64 setupDownloadBytes() const;
    qint64 preciseDownloadBytes() const;

    // The start components, in the foreground; ignored while one runs.
    Q_INVOKABLE void downloadModels();
    // The rest of the mode's components; prunes instead when they are all in.
    Q_INVOKABLE void startBackgroundDownloads();
    // Asks for a folder holding the model files and makes it the model mirror; cancelling
    // changes nothing.
    Q_INVOKABLE void chooseModelMirrorFolder();
    // The same, then the start components' download again, from there.
    Q_INVOKABLE void installFromFolder();

signals:
    void downloadDoneChanged();
    void downloadTotalChanged();
    void downloadingChanged();
    void backgroundDownloadingChanged();
    // A foreground download began.
    void started();
    // The foreground download failed, with its sentence.
    void failed(const QString& sentence);
    // The start components are installed.
    void installed();
    // A background download ended, done or not: models may have come.
    void backgroundEnded();
    // An install ended (foreground or background), after the signals above.
    void downloadEnded();

private:
    const ModelStore& store() const { return *m_store; }
    std::vector<ModelComponent> modeList() const;
    void pruneInBackground();
    void install(bool background);
    // A folder of model files the user picks; none when cancelled.
    std::optional<QString> askForModelFolder();
    void setDownloading(bool on);
    void setBackgroundDownloading(bool on);
    void setProgress(std::int64_t done, std::int64_t total);

    std::shared_ptr<const ModelStore> m_store;
    std::function<double()> m_now;
    std::function<std::optional<QUrl>(const AppServices::FolderRequest&)> m_chooseFolder;
    Settings& m_settings;
    WorkerThreads& m_workers;
    SortMode m_mode;
    std::shared_ptr<MainThreadRelay> m_relay;
    std::int64_t m_downloadDone = 0;
    std::int64_t m_downloadTotal = 0;
    bool m_downloading = false;
    bool m_backgroundDownloading = false;
};

} // namespace quorrel
