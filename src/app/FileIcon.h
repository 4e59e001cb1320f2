#pragma once

#include <QIcon>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The desktop's icon for a file or folder, from its type (QMimeDatabase) and the icon theme,
// scaled to fill the item. `available` is false when the theme has no icon for it (as on a
// machine without an icon theme); the view then shows its own picture. Main thread.
class FileIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool available READ available NOTIFY pathChanged)

public:
    explicit FileIcon(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool available() const { return !m_icon.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void pathChanged();

private:
    QString m_path;
    QIcon m_icon;
};

} // namespace quorrel
