/*
 * Serves a vector of media items to views, one row for each item. `data` converts a single field
 * by role, and `get` gathers a whole row into a map through it. New content arrives through
 * `replace` as a full reset, which `clear` uses as well.
 */
#include "app/MediaItemListModel.h"

#include <QString>
#include <QUrl>

namespace quorrel {

int MediaItemListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no rows below it.
    return parent.isValid() ? 0 : count();
}

QVariant MediaItemListModel::data(const QModelIndex& index, int role) const {
    // The row is checked while still signed; the cast below would turn -1 into a huge index.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const MediaItem& item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case fileIdRole:
        return QVariant::fromValue<qint64>(item.id);
    case urlRole:
        return QUrl::fromLocalFile(QString::fromStdString(item.url.string()));
    case pathRole:
        return QString::fromStdString(item.url.string());
    case fileNameRole:
        return QString::fromStdString(item.fileName());
    case kindRole:
        // The length is passed along, so the text needs no terminating zero.
        return QString::fromUtf8(rawValue(item.kind).data(),
                                 static_cast<qsizetype>(rawValue(item.kind).size()));
    case sizeRole:
        return QVariant::fromValue<qint64>(item.size);
    case isScreenshotRole:
        return item.isScreenshot;
    case duplicateOfRole:
        // An item that duplicates nothing gives an invalid value, which cannot be mistaken for an
        // id.
        return item.duplicateOf ? QVariant::fromValue<qint64>(*item.duplicateOf) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaItemListModel::roleNames() const {
    return {{fileIdRole, "fileId"},
            {urlRole, "url"},
            {pathRole, "path"},
            {fileNameRole, "fileName"},
            {kindRole, "kind"},
            {sizeRole, "size"},
            {isScreenshotRole, "isScreenshot"},
            {duplicateOfRole, "duplicateOf"}};
}

QVariantMap MediaItemListModel::get(int row) const {
    QVariantMap map;
    if (row < 0 || row >= count())
        return map;
    // The keys come from `roleNames`, so a role added there shows up in the map too.
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(index(row), it.key()));
    return map;
}

void MediaItemListModel::replace(std::vector<MediaItem> items) {
    // The items must change between the begin and end calls, which tell views to drop their
    // indexes and read again. `countChanged` is sent even when the new list has the same length.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    emit countChanged();
}

void MediaItemListModel::clear() {
    // Clearing an empty model sends no reset and no signal.
    if (m_items.empty())
        return;
    replace({});
}

} // namespace quorrel
