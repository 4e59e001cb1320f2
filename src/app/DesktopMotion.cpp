/*
 * Turns two desktop settings that arrive over D-Bus into one flag. Construction subscribes to the
 * change signal and then sends one asynchronous read for each setting. Replies and signals both
 * end in `apply`, which lets `reduceFrom` judge the value and emits only when the flag flips. Both
 * settings write the same flag, so the last one that says something about motion decides.
 */
#include "app/DesktopMotion.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QJSEngine>

namespace quorrel {
namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalSettings = "org.freedesktop.portal.Settings";

// The portal wraps values in one or two variants (Read answers v, older portals v of v).
QVariant unwrap(QVariant value) {
    // The exact type check stops at the first value that is not a D-Bus variant, and the limit of
    // three ends the loop for deeper nesting. A bool inside two variants takes two passes.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopMotion::DesktopMotion(bool listen, QObject* parent) : QObject(parent) {
    if (!listen)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the reads are sent, so a change made while they are under way is still
    // heard.
    bus.connect(portalService, portalPath, portalSettings, "SettingChanged", this,
                SLOT(changed(QString, QString, QDBusVariant)));
    read(gnomeNamespace, gnomeKey);
    read(kdeNamespace, kdeKey);
}

DesktopMotion& DesktopMotion::instance() {
    // Made on first use and kept for the life of the process.
    static DesktopMotion* motion = new DesktopMotion(true);
    return *motion;
}

DesktopMotion* DesktopMotion::create(QQmlEngine*, QJSEngine*) {
    DesktopMotion* motion = &instance();
    // The engine would otherwise own what a singleton factory returns and could delete it while
    // `instance` still hands it out.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

std::optional<bool> DesktopMotion::reduceFrom(const QString& space, const QString& key,
                                              const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (space == QLatin1String(gnomeNamespace) && key == QLatin1String(gnomeKey)) {
        // The type is checked because `toBool` would also make an answer out of a number or a
        // text. The setting says animations are on, so the result is its inverse: false gives
        // true.
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return !value.toBool();
    }
    if (space == QLatin1String(kdeNamespace) && key == QLatin1String(kdeKey)) {
        bool number = false;
        const double factor = value.toDouble(&number);
        // A bool converts to a double as well, so it is refused by its type. A factor of 0 gives
        // true, 0.5 gives false, and the text "0.5" is read as the number.
        if (!number || value.typeId() == QMetaType::Bool)
            return std::nullopt;
        return factor <= 0;
    }
    return std::nullopt;
}

void DesktopMotion::apply(const QString& space, const QString& key, const QVariant& value) {
    const auto reduce = reduceFrom(space, key, value);
    if (!reduce || *reduce == m_reduce)
        return;
    m_reduce = *reduce;
    emit reduceChanged();
}

void DesktopMotion::changed(const QString& space, const QString& key, const QDBusVariant& value) {
    apply(space, key, value.variant());
}

void DesktopMotion::read(const QString& space, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    call << space << key;
    // The watcher is a child of this object, which is also the connection's context, so destroying
    // it before the answer drops the callback.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, space, key](QDBusPendingCallWatcher* done) {
                const QDBusMessage reply = done->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    apply(space, key, reply.arguments().constFirst());
                done->deleteLater();
            });
}

} // namespace quorrel
