#pragma once

#include "app/AppServices.h"
#include "app/MediaItemListModel.h"
#include "app/SortedFileListModel.h"
#include "app/ThumbnailStore.h"
#include "catalogue/Category.h"
#include "catalogue/ScanResult.h"
#include "catalogue/SortMode.h"
#include "engine/SortEvent.h"
#include "organizer/SortRun.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorrel {

class MainThreadRelay;
class Settings;
class SortEngine;
class WorkerThreads;

// One sort at a time from the folders dropped to its results: the phase, the sources, the task
// of the running sort with its generation, the sort's events applied to the lists the scene and
// the results show, the thumbnails, and the one error line of the window.
//
// Lives on the main thread; every property, signal and operation belongs to it. The scan, the
// engine load and the sort run on `workers` and hand their results back through `relay`, in
// order; results of a sort that a newer start or New Shoot superseded are dropped. The owner
// keeps the settings, the workers and the relay alive for as long as the session, closes the
// relay and shuts the workers down before the session goes. In QML it is AppModel.session.
class SortSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sort session is AppModel.session")

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // "quick" or "precise".
    Q_PROPERTY(QString mode READ modeName CONSTANT)
    // Empty when there is no error.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(
        QString customFolders READ customFolders WRITE setCustomFolders NOTIFY customFoldersChanged)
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
    // Capitalised, unlike other enum cases, so that QML can name them (SortSession.Sorting).
    enum class Phase { Setup, Drop, Sorting, Done };
    Q_ENUM(Phase)

    static constexpr std::int64_t sortLimit = 3000;
    static constexpr int thumbnailSide = 72;

    SortSession(const AppServices& services, const Settings& settings, WorkerThreads& workers,
                std::shared_ptr<MainThreadRelay> relay, SortMode mode, Phase phase,
                QObject* parent = nullptr);
    ~SortSession() override;

    Phase phase() const { return m_phase; }
    SortMode mode() const { return m_mode; }
    QString modeName() const;
    QString error() const { return m_error; }
    // Sets the window's error line (an empty string clears it).
    void setError(const QString& error);
    QString customFolders() const { return m_customFolders; }
    void setCustomFolders(const QString& text);
    const std::vector<std::filesystem::path>& sources() const { return m_sources; }
    QList<QUrl> sourceUrls() const;
    int fileCount() const { return m_fileCount; }
    qint64 overLimit() const { return m_overLimit; }
    MediaItemListModel* items() { return &m_items; }
    SortedFileListModel* analyzed() { return &m_analyzed; }
    SortedFileListModel* refined() { return &m_refined; }
    // The same lists from a const session, for C++ readers.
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
    // Shared with the thumbnail provider of the QML engine, which may outlive the session.
    std::shared_ptr<const ThumbnailStore> thumbStore() const { return m_thumbs; }
    const std::optional<SortRun>& run() const { return m_run; }
    bool hasRun() const { return m_run.has_value(); }
    QUrl runOutput() const;
    const std::shared_ptr<SortEngine>& engine() const { return m_engine; }
    // True when this sort runs without the precise models (quick mode, or they are missing).
    bool sortsQuick() const;

    // The models were installed: leaves the setup phase for `drop`.
    void modelsInstalled();
    // The next sort builds a new engine (one that sees newly installed models).
    void forgetEngine() { m_engine = nullptr; }

    // Starting and running a sort. Ignored unless the phase is `drop` or `done` and the list
    // holds something.
    Q_INVOKABLE void start(const QList<QUrl>& sources);
    void start(const std::vector<std::filesystem::path>& sources);
    // Stops the most recently started sort.
    Q_INVOKABLE void stopSort();
    Q_INVOKABLE void clearResults();
    // Back to the drop phase. A sort still in its sorting phase is stopped first, as Stop does;
    // nothing the last sort still sends reaches the session.
    Q_INVOKABLE void newShoot();

    // Applies one sort event (main thread).
    void handle(const SortEvent& event);
    // A file of the current run was moved to another folder: `run` is the rewritten record and
    // `moved` the file's new version.
    void refiled(SortRun run, SortedFile moved);
    // The user's own folder names: split at commas, trimmed of blanks, empty ones dropped.
    static std::vector<std::string> folderNames(const QString& text);

    // Card category key to number of files.
    Q_INVOKABLE QVariantMap categoryCounts() const;
    std::vector<std::pair<Category, int>> categoryCountList() const;
    // The latest version of a file of the current sort, as the list models give it; an empty
    // map when there is none.
    Q_INVOKABLE QVariantMap file(qint64 fileId) const;
    // The last version of a file of the current sort: refined, else the run's, else pass 1's.
    std::optional<SortedFile> latestFile(std::int64_t fileId) const;

signals:
    // A start was asked for in a phase that takes one; sent before it is checked.
    void startRequested();
    void phaseChanged();
    void errorChanged();
    void customFoldersChanged();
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
    // The task of a sort ended (after its last result was applied or dropped).
    void sortTaskEnded();

private:
    struct SortTask;
    struct EngineLoad;

    void setPhase(Phase phase);
    // Empties the results and returns to the drop phase.
    void backToDrop();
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

    const AppServices& m_services;
    const Settings& m_settings;
    WorkerThreads& m_workers;
    std::shared_ptr<MainThreadRelay> m_relay;
    SortMode m_mode;

    Phase m_phase;
    QString m_error;
    QString m_customFolders;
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
