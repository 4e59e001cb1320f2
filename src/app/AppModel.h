#pragma once

#include "app/AppServices.h"
#include "app/MediaItemListModel.h"
#include "app/ModelInstaller.h"
#include "app/Settings.h"
#include "app/SortedFileListModel.h"
#include "app/ThumbnailStore.h"
#include "app/WorkerThreads.h"
#include "catalogue/Category.h"
#include "catalogue/ScanResult.h"
#include "catalogue/SortMode.h"
#include "engine/SortEvent.h"
#include "organizer/SortRun.h"
#include "organizer/UndoReport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace quorrel {

class MainThreadRelay;
class ModelStore;
class SortEngine;
class UsageReporter;
struct ModelComponent;

// The one observable state of the application: what every screen and the sort scene show, and
// the operations they call. Lives on the main thread for the life of the process; every
// property, signal and operation belongs to that thread. Work that runs elsewhere (the scan, the
// engine load, the sort itself, model installs, usage posts) hands its results back through
// queued calls, in order, and never waits for the main thread; results of a sort that a newer
// start superseded are dropped.
//
// A failed operation sets `error` to one sentence; nothing here shows an alert except the
// confirmation of "Copy Diagnostics". In QML it is the singleton `AppModel` of the module
// Quorrel.App (the application registers its instance with `setInstance`); thumbnails are
// "image://thumbs/<file id>" once `installImageProvider` has run on the QML engine. The
// folder choosers and the alert are Qt Widgets dialogs: the application object is a
// QApplication.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // "quick" or "precise".
    Q_PROPERTY(QString mode READ modeName CONSTANT)
    Q_PROPERTY(quorrel::Settings* settings READ settings CONSTANT)
    Q_PROPERTY(quorrel::ModelInstaller* installer READ installer CONSTANT)
    // Empty when there is no error.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(
        QString customFolders READ customFolders WRITE setCustomFolders NOTIFY customFoldersChanged)
    Q_PROPERTY(
        bool showPastSorts READ showPastSorts WRITE setShowPastSorts NOTIFY showPastSortsChanged)
    // Empty when there is none.
    Q_PROPERTY(QString undoNote READ undoNote NOTIFY undoNoteChanged)
    Q_PROPERTY(QList<QUrl> sources READ sourceUrls NOTIFY sourcesChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    // Files of the current sort left out because it holds more than `sortLimit`.
    Q_PROPERTY(qint64 overLimit READ overLimit NOTIFY overLimitChanged)
    // Append-only list models; their `count` changes as they grow.
    Q_PROPERTY(quorrel::MediaItemListModel* items READ items CONSTANT)
    Q_PROPERTY(quorrel::SortedFileListModel* analyzed READ analyzed CONSTANT)
    Q_PROPERTY(quorrel::SortedFileListModel* refined READ refined CONSTANT)
    Q_PROPERTY(bool pass1Done READ pass1Done NOTIFY pass1DoneChanged)
    // The refining pass's progress; `hasNaming` false while there is none.
    Q_PROPERTY(bool hasNaming READ hasNaming NOTIFY namingChanged)
    Q_PROPERTY(int namingDone READ namingDone NOTIFY namingChanged)
    Q_PROPERTY(int namingTotal READ namingTotal NOTIFY namingChanged)
    // Invalid while the sort does not wait for its models.
    Q_PROPERTY(QDateTime preparingSince READ preparingSince NOTIFY preparingSinceChanged)
    Q_PROPERTY(QString slowNote READ slowNote NOTIFY slowNoteChanged)
    // Card category keys in first-seen order (Sounds counted as Music).
    Q_PROPERTY(QStringList folders READ folderKeys NOTIFY foldersChanged)
    // Grows with every thumbnail; QML reloads "image://thumbs/<id>" on change.
    Q_PROPERTY(int thumbCount READ thumbCount NOTIFY thumbsChanged)
    Q_PROPERTY(bool hasRun READ hasRun NOTIFY runChanged)
    Q_PROPERTY(QUrl runOutput READ runOutput NOTIFY runChanged)
    Q_PROPERTY(bool sortsQuick READ sortsQuick CONSTANT)

public:
    // Capitalised, unlike other enum cases, so that QML can name them (AppModel.Sorting).
    enum class Phase { Setup, Drop, Sorting, Done };
    Q_ENUM(Phase)

    static constexpr std::int64_t sortLimit = 3000;
    static constexpr int thumbnailSide = 72;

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

    // Fields.
    Phase phase() const { return m_phase; }
    SortMode mode() const { return m_mode; }
    QString modeName() const;
    QString error() const { return m_error; }
    QString customFolders() const { return m_customFolders; }
    void setCustomFolders(const QString& text);
    bool showPastSorts() const { return m_showPastSorts; }
    void setShowPastSorts(bool show);
    QString undoNote() const { return m_undoNote; }
    const std::vector<std::filesystem::path>& sources() const { return m_sources; }
    QList<QUrl> sourceUrls() const;
    int fileCount() const { return m_fileCount; }
    qint64 overLimit() const { return m_overLimit; }
    MediaItemListModel* items() { return &m_items; }
    SortedFileListModel* analyzed() { return &m_analyzed; }
    SortedFileListModel* refined() { return &m_refined; }
    // The same lists from a const state, for C++ readers.
    const MediaItemListModel& items() const { return m_items; }
    const SortedFileListModel& analyzed() const { return m_analyzed; }
    const SortedFileListModel& refined() const { return m_refined; }
    bool pass1Done() const { return m_pass1Done; }
    bool hasNaming() const { return m_naming.has_value(); }
    int namingDone() const { return m_naming ? static_cast<int>(m_naming->done) : 0; }
    int namingTotal() const { return m_naming ? static_cast<int>(m_naming->total) : 0; }
    const std::optional<SortEvent::Naming>& naming() const { return m_naming; }
    QDateTime preparingSince() const { return m_preparingSince; }
    QString slowNote() const { return m_slowNote; }
    const std::vector<Category>& folders() const { return m_folders; }
    QStringList folderKeys() const;
    int thumbCount() const { return m_thumbs->count(); }
    const ThumbnailStore& thumbs() const { return *m_thumbs; }
    const std::optional<SortRun>& run() const { return m_run; }
    bool hasRun() const { return m_run.has_value(); }
    QUrl runOutput() const;
    const ModelStore& store() const { return *m_services.store; }
    const std::shared_ptr<SortEngine>& engine() const { return m_engine; }

    // Derived values.
    bool sortsQuick() const;

    // Starting and running a sort. Ignored unless the phase is `drop` or `done` and the list
    // holds something.
    Q_INVOKABLE void start(const QList<QUrl>& sources);
    void start(const std::vector<std::filesystem::path>& sources);
    // Stops the most recently started sort.
    Q_INVOKABLE void stopSort();
    Q_INVOKABLE void clearResults();
    // Back to the drop phase. A sort still in its sorting phase is stopped first, as Stop does;
    // nothing the last sort still sends reaches the state.
    Q_INVOKABLE void newShoot();

    // Applies one sort event (main thread).
    void handle(const SortEvent& event);
    // The user's own folder names: split at commas, trimmed of blanks, empty ones dropped.
    static std::vector<std::string> folderNames(const QString& text);

    // Results, history and diagnostics.
    Q_INVOKABLE void refile(qint64 fileId, const QString& categoryKey);
    void refile(std::int64_t fileId, const Category& target);
    Q_INVOKABLE void revealOutput();
    Q_INVOKABLE void revealFile(qint64 fileId);
    void revealFile(const SortedFile& file);
    Q_INVOKABLE void undoCurrent();
    Q_INVOKABLE void undo(const QUrl& output);
    void undo(const std::filesystem::path& output);
    // The result sentence of an undo of `output`; the count of removed links in the locale's
    // grouping.
    static QString undoNoteText(const UndoReport& report, const std::filesystem::path& output);
    // Newest first; each map has "output" (URL), "outputPath", "name", "createdAt" (date),
    // "sources" (URLs), "fileCount", "photos", "videos".
    Q_INVOKABLE QVariantList pastRuns() const;
    std::vector<SortRun> pastRunRecords() const;
    // Card category key to number of files.
    Q_INVOKABLE QVariantMap categoryCounts() const;
    std::vector<std::pair<Category, int>> categoryCountList() const;
    Q_INVOKABLE void chooseOutputFolder();
    Q_INVOKABLE void chooseSourceFolder();
    Q_INVOKABLE void copyDiagnostics();
    Q_INVOKABLE void showDiagnosticsInFinder();
    // A folder for display: the home folder as "~".
    Q_INVOKABLE QString displayPath(const QUrl& folder) const;
    // The latest version of a file of the current sort, as the list models give it; an empty
    // map when there is none.
    Q_INVOKABLE QVariantMap file(qint64 fileId) const;

signals:
    void phaseChanged();
    void errorChanged();
    void customFoldersChanged();
    void showPastSortsChanged();
    void undoNoteChanged();
    void sourcesChanged();
    void fileCountChanged();
    void overLimitChanged();
    void pass1DoneChanged();
    void namingChanged();
    void preparingSinceChanged();
    void slowNoteChanged();
    void foldersChanged();
    void thumbsChanged();
    void runChanged();
    // Sent after an undo, so that open screens read the state again.
    void stateChanged();
    // The task of a sort ended (after its last result was applied or dropped).
    void sortTaskEnded();

private:
    struct SortTask;
    struct EngineLoad;

    void setPhase(Phase phase);
    // Empties the results and returns to the drop phase.
    void backToDrop();
    void setError(const QString& error);
    void setUndoNote(const QString& note);
    void setFileCount(int count);
    void setOverLimit(std::int64_t count);
    void setPass1Done(bool done);
    void setNaming(std::optional<SortEvent::Naming> naming);
    void setPreparingSince(const QDateTime& since);
    void setSlowNote(const QString& note);
    void setRun(std::optional<SortRun> run);
    void setSources(std::vector<std::filesystem::path> sources);
    void addFolder(const Category& category);

    // The steps of a sort's task, each on the main thread.
    void runSort(const std::shared_ptr<SortTask>& task);
    void scanned(const std::shared_ptr<SortTask>& task, ScanResult scan, double scanStart);
    void waitForEngine(const std::shared_ptr<SortTask>& task);
    void engineDecided(const std::shared_ptr<SortTask>& task, bool timedOut);
    void runEngine(const std::shared_ptr<SortTask>& task, std::shared_ptr<SortEngine> engine);
    void sortEnded(const std::shared_ptr<SortTask>& task, std::optional<SortRun> record,
                   std::exception_ptr failure);
    void finishSort(const SortRun& record);
    bool isCurrent(const SortTask& task) const;
    // The last version of a file of the current sort: refined, else the run's, else pass 1's.
    std::optional<SortedFile> latestFile(std::int64_t fileId) const;

    AppServices m_services;
    SortMode m_mode = SortMode::quick;
    Settings m_settings;
    // Before the parts that run work, so that it is still there when they stop it.
    WorkerThreads m_workers;
    ModelInstaller m_installer;
    std::shared_ptr<MainThreadRelay> m_relay;

    Phase m_phase = Phase::Setup;
    QString m_error;
    QString m_customFolders;
    bool m_showPastSorts = false;
    QString m_undoNote;
    std::vector<std::filesystem::path> m_sources;
    int m_fileCount = 0;
    std::int64_t m_overLimit = 0;
    MediaItemListModel m_items;
    SortedFileListModel m_analyzed;
    SortedFileListModel m_refined;
    bool m_pass1Done = false;
    std::optional<SortEvent::Naming> m_naming;
    QDateTime m_preparingSince;
    QString m_slowNote;
    std::vector<Category> m_folders;
    std::shared_ptr<ThumbnailStore> m_thumbs;
    std::optional<SortRun> m_run;
    std::shared_ptr<SortEngine> m_engine;
    std::shared_ptr<SortTask> m_sortTask;
    std::uint64_t m_generation = 0;
};

} // namespace quorrel
