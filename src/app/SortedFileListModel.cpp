/*
 * Presents a vector of sorted files to QML as a flat list, converting fields to Qt types at the
 * moment they are asked for. Views come in through `data` and scripts through `get`; both end in
 * `value`, so a role reads the same either way. `roleNames` holds the role names, and `describe`
 * walks that same table to build its map. Changes to the vector sit between the model's begin and
 * end calls and are then announced by `countChanged`.
 */
#include "app/SortedFileListModel.h"

#include "scene/CardCategory.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorrel {

// A valid parent is itself a row, and the rows of a flat list have no children.
int SortedFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant SortedFileListModel::value(const SortedFile& file, int role) {
    switch (role) {
    case fileIdRole:
        return QVariant::fromValue<qint64>(file.id);
    case originalRole:
        return QUrl::fromLocalFile(QString::fromStdString(file.original.string()));
    case fileNameRole:
        return QString::fromStdString(file.original.filename().string());
    case kindRole:
        return QString::fromUtf8(rawValue(file.kind).data(),
                                 static_cast<qsizetype>(rawValue(file.kind).size()));
    case categoryRole:
        return QString::fromStdString(file.category.key());
    case categoryTitleRole:
        return QString::fromStdString(file.category.folderName());
    case cardCategoryRole:
        return QString::fromStdString(cardCategory(file.category).key());
    case wordsRole: {
        QStringList words;
        for (const auto& word : file.words)
            words.append(QString::fromStdString(word));
        return words;
    }
    case relativePathRole:
        return QString::fromStdString(file.relativePath);
    // "Trips/Rome/a.jpg" gives "a.jpg"; a path without a slash is returned whole, so an empty one
    // stays empty.
    case newNameRole: {
        const auto slash = file.relativePath.rfind('/');
        return QString::fromStdString(
            slash == std::string::npos ? file.relativePath : file.relativePath.substr(slash + 1));
    }
    // Qt's built-in roles, such as Qt::DisplayRole, land here and get an invalid QVariant.
    default:
        return {};
    }
}

QVariant SortedFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return value(m_files[static_cast<std::size_t>(index.row())], role);
}

QHash<int, QByteArray> SortedFileListModel::roleNames() const {
    return {{fileIdRole, "fileId"},
            {originalRole, "original"},
            {fileNameRole, "fileName"},
            {kindRole, "kind"},
            {categoryRole, "category"},
            {categoryTitleRole, "categoryTitle"},
            {cardCategoryRole, "cardCategory"},
            {wordsRole, "words"},
            {relativePathRole, "relativePath"},
            {newNameRole, "newName"}};
}

QVariantMap SortedFileListModel::describe(const SortedFile& file) {
    // `roleNames` needs an object and this method is static, so one empty model, made on the first
    // call, lends its table.
    static const SortedFileListModel names;
    QVariantMap map;
    const auto roles = names.roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        map.insert(QString::fromUtf8(it.value()), value(file, it.key()));
    return map;
}

QVariantMap SortedFileListModel::get(int row) const {
    if (row < 0 || row >= count())
        return {};
    return describe(m_files[static_cast<std::size_t>(row)]);
}

void SortedFileListModel::append(SortedFile file) {
    const int row = count();
    // The new row's number is the count before the insertion, and attached views must hear of it
    // before the vector changes.
    beginInsertRows({}, row, row);
    m_files.push_back(std::move(file));
    endInsertRows();
    emit countChanged();
}

void SortedFileListModel::clear() {
    // Clearing an empty list sends no reset and no `countChanged`, so views aren't rebuilt for
    // nothing.
    if (m_files.empty())
        return;
    beginResetModel();
    m_files.clear();
    endResetModel();
    emit countChanged();
}

} // namespace quorrel
