#pragma once

#include "catalogue/MediaItem.h"

#include <QAbstractListModel>

#include <vector>

namespace quorrel {

// The scanned items of the current sort, in ascending id, for QML. Replaced as a whole once per
// sort (by the scan) and emptied when the results are cleared. Main thread only.
class MediaItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        fileIdRole = Qt::UserRole + 1,
        urlRole,
        pathRole,
        fileNameRole,
        kindRole,
        sizeRole,
        isScreenshotRole,
        duplicateOfRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_items.size()); }
    const std::vector<MediaItem>& values() const { return m_items; }
    // The roles of one row by name; an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    void replace(std::vector<MediaItem> items);
    void clear();

signals:
    void countChanged();

private:
    std::vector<MediaItem> m_items;
};

} // namespace quorrel
