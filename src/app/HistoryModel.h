#pragma once

#include "app/AppServices.h"
#include "catalogue/Category.h"
#include "organizer/SortRun.h"
#include "organizer/UndoReport.h"

#include <QAbstractListModel>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorrel {

class Settings;
class SortSession;

// The sorts recorded on this computer as a list, newest first, and what changes them: undoing
// one (the window's current sort or an older one) and moving a file of the current sort to
// another folder. The list is read from the disk by `reload` only: when the past-sorts sheet
// appears and after an undo it made. A failed undo or move sets the session's error line; an
// undo's result sentence is `undoNote` until the next sort starts.
//
// Works on the current sort through `session`, which outlives it; main thread only. In QML it
// is AppModel.history.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The past sorts are AppModel.history")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Empty when there is none.
    Q_PROPERTY(QString undoNote READ undoNote NOTIFY undoNoteChanged)
    // Whether the past-sorts sheet is open.
    Q_PROPERTY(bool sheetOpen READ sheetOpen WRITE setSheetOpen NOTIFY sheetOpenChanged)

public:
    enum Role {
        titleRole = Qt::UserRole + 1, // the first source's name
        detailRole,                   // when, how many files, the output folder's name
        outputRole,                   // the output folder (URL)
        nameRole,                     // the output folder's name
    };

    HistoryModel(const AppServices& services, const Settings& settings, SortSession& session,
                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_runs.size()); }
    // The listed sorts, as `reload` last read them.
    const std::vector<SortRun>& runs() const { return m_runs; }
    // The sorts recorded under the default folder, every mounted volume and the chosen output
    // folder, each once, newest first; read now.
    std::vector<SortRun> recorded() const;
    Q_INVOKABLE void reload();

    QString undoNote() const { return m_undoNote; }
    bool sheetOpen() const { return m_sheetOpen; }
    void setSheetOpen(bool open);

    // Stops the current sort, clears the window and undoes the sort's output folder.
    Q_INVOKABLE void undoCurrent();
    // Undoes the sort that wrote `output`.
    Q_INVOKABLE void undo(const QUrl& output);
    void undo(const std::filesystem::path& output);
    // Undoes a listed sort, through `undoCurrent` when it is the window's current sort, then
    // reloads the list.
    void undoListed(const std::filesystem::path& output);
    // The result sentence of an undo of `output`; the count of removed links in the locale's
    // grouping.
    static QString undoNoteText(const UndoReport& report, const std::filesystem::path& output);

    // Moves a file of the current sort to another folder; nothing when the file is not in the
    // sort or already there.
    Q_INVOKABLE void refile(qint64 fileId, const QString& categoryKey);
    void refile(std::int64_t fileId, const Category& target);

signals:
    void countChanged();
    void undoNoteChanged();
    void sheetOpenChanged();
    // Sent after an undo, so that open screens read the state again.
    void undone();

private:
    void setUndoNote(const QString& note);

    const AppServices& m_services;
    const Settings& m_settings;
    SortSession& m_session;
    std::vector<SortRun> m_runs;
    QString m_undoNote;
    bool m_sheetOpen = false;
};

} // namespace quorrel
