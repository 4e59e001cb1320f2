#pragma once

#include "organizer/SortedFile.h"

#include <QAbstractListModel>

#include <vector>

namespace quorrel {

// Sorted files in arrival order, for QML: the pass-1 results or the later versions of files of
// the current sort. Only grows (one row per `append`) until it is emptied; a later row for the
// same id supersedes an earlier one for readers. Main thread only.
class SortedFileListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        fileIdRole = Qt::UserRole + 1,
        originalRole, // file URL of the user's file
        fileNameRole, // the original's name
        kindRole,     // "photo", "video", "audio", "document"
        categoryRole, // the category's key
        categoryTitleRole,
        cardCategoryRole, // the key of the card it is counted on
        wordsRole,        // list of texts
        relativePathRole, // inside the output folder; empty until placed
        newNameRole,      // the last component of relativePath
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_files.size()); }
    const std::vector<SortedFile>& values() const { return m_files; }
    Q_INVOKABLE QVariantMap get(int row) const;

    void append(SortedFile file);
    void clear();

    // The roles of one file by name, as `get` gives them.
    static QVariantMap describe(const SortedFile& file);

signals:
    void countChanged();

private:
    static QVariant value(const SortedFile& file, int role);

    std::vector<SortedFile> m_files;
};

} // namespace quorrel
