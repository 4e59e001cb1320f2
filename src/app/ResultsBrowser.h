#pragma once

#include "app/AppModel.h"
#include "app/FileRow.h"
#include "catalogue/Category.h"
#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The browser of a finished sort: one section per output folder, a search over names and
// descriptive words, a narrowing to one folder and up to four suggested words. It holds a
// snapshot of the sort's files (`setSource`, refreshed whenever the application state changes)
// and publishes the grid as `lines`: each line is a section header or up to two files side by
// side, so a list view builds only the lines on screen. Main thread only.
class ResultsBrowser : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ResultsBrowserState)
    // The search text; also set by the suggestion chips.
    // The application state it follows (its run, pass-1 files and folders); none shows nothing.
    Q_PROPERTY(quorrel::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The folder the grid is narrowed to, as its stored key; empty shows every folder.
    Q_PROPERTY(QString focus READ focus WRITE setFocus NOTIFY focusChanged)
    Q_PROPERTY(QString focusTitle READ focusTitle NOTIFY focusChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY sourceChanged)
    // "Nothing called “…” in this shoot." while a search finds nothing, else empty.
    Q_PROPERTY(QString nothingFound READ nothingFound NOTIFY matchesChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)

public:
    // One folder section: the folder and its files in display order.
    struct Group {
        Category card;
        std::vector<SortedFile> files;
    };

    enum Role {
        KindRole = Qt::UserRole + 1, // "header" or "files"
        TitleRole,                   // header: the section's text
        CardRole,                    // header: the folder's stored key
        HeaderOpacityRole,
        FilesRole, // files: a list of one or two maps (see `fileEntry`)
    };

    explicit ResultsBrowser(QObject* parent = nullptr);

    // The sort to show: the run when there is one, else the pass-1 files, and the folders in
    // first-seen order (music standing for music and sounds).
    void setSource(const std::optional<SortRun>& run, const std::vector<SortedFile>& analyzed,
                   const std::vector<Category>& folders);

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString focus() const;
    void setFocus(const QString& key);
    std::optional<Category> focusCategory() const { return m_focus; }
    QString focusTitle() const;
    QStringList suggestions() const { return m_suggestions; }
    QString nothingFound() const;
    int matchCount() const { return m_matchCount; }
    const std::vector<Group>& groups() const { return m_groups; }

    // The browser's two header actions and a row's double click.
    Q_INVOKABLE void unsort();
    Q_INVOKABLE void revealOutput();
    Q_INVOKABLE void revealFile(qint64 id);

    // A suggestion was tapped: the active one clears the search, any other becomes it.
    Q_INVOKABLE void chooseSuggestion(const QString& word);
    // The file of an id among the shown ones, as a row's map; empty when there is none.
    Q_INVOKABLE QVariantMap file(qint64 id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The sections: the source files grouped by card category (sounds as music, source order
    // kept), in the order of `folders`, skipping folders other than `focus` and folders without
    // files, each ordered by relative path as a file manager orders names (stable).
    static std::vector<Group> sections(const std::vector<SortedFile>& source,
                                       const std::vector<Category>& folders,
                                       const std::optional<Category>& focus);
    // Whether a file matches the search: its new name or its words joined by blanks contain the
    // query, ignoring letter case for the user's locale. An empty query matches every file.
    static bool matches(const SortedFile& file, const QString& query);
    // Up to four words of the run's files: more than three characters, no stop word and none of
    // the ignored words, the most frequent first, ties in plain text order.
    static QStringList suggestionsOf(const std::vector<SortedFile>& files);
    // The card's title (`cardTitle`) upper-cased, two blanks, "·", two blanks and the number of
    // files.
    static QString headerText(const Group& group);

signals:
    void modelChanged();
    void queryChanged();
    void focusChanged();
    void sourceChanged();
    void matchesChanged();

private:
    struct Line {
        int group = 0;
        int first = -1; // -1: the group's header
        int count = 0;
    };

    // Reads the model again once the current burst of its changes is over.
    void scheduleRefresh();
    void refresh();
    void rebuild();
    void rematch();
    QVariantMap fileEntry(const SortedFile& file, bool matched) const;

    QPointer<AppModel> m_model;
    std::vector<QMetaObject::Connection> m_modelConnections;
    bool m_refreshPending = false;
    std::optional<SortRun> m_run;
    std::vector<SortedFile> m_analyzed;
    std::vector<Category> m_folders;
    std::optional<Category> m_focus;
    QString m_query;
    QStringList m_suggestions;
    std::vector<Group> m_groups;
    std::vector<std::vector<bool>> m_matched; // per group, per file
    std::vector<Line> m_lines;
    int m_matchCount = 0;
};

} // namespace quorrel
