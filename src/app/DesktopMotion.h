#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorrel {

// Whether the desktop asks for less motion: GNOME's "enable-animations" switched off, or KDE's
// animation speed set to instant, as the desktop portal's Settings interface tells them. Read
// once when made (without waiting for the answer) and again whenever the portal says the
// setting changed. Without a session bus or a portal, motion stays on. Main thread. In QML it is
// the singleton `DesktopMotion`, one instance for the process.
class DesktopMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool reduce READ reduce NOTIFY reduceChanged)

public:
    static constexpr const char* gnomeNamespace = "org.gnome.desktop.interface";
    static constexpr const char* gnomeKey = "enable-animations";
    static constexpr const char* kdeNamespace = "org.kde.kdeglobals.KDE";
    static constexpr const char* kdeKey = "AnimationDurationFactor";

    // `listen`: ask the session bus's portal and follow its changes; false makes one that only
    // `apply` changes (tests).
    explicit DesktopMotion(bool listen, QObject* parent = nullptr);

    static DesktopMotion& instance();
    static DesktopMotion* create(QQmlEngine* qml, QJSEngine* js);

    bool reduce() const { return m_reduce; }

    // What one portal setting says about motion: true to reduce it, false for full motion, none
    // when the setting is not one of the two above or its value is of another type.
    static std::optional<bool> reduceFrom(const QString& space, const QString& key,
                                          const QVariant& value);

public slots:
    // A setting the portal read or announced; settings that say nothing about motion change
    // nothing.
    void apply(const QString& space, const QString& key, const QVariant& value);

signals:
    void reduceChanged();

private slots:
    // The portal's SettingChanged signal.
    void changed(const QString& space, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& space, const QString& key);

    bool m_reduce = false;
};

} // namespace quorrel
