/*
 * Settles at launch whether this process serves the session bus name or passes its folders to the
 * process that does. The first to register the name also exports its object, and a later launch
 * calls Open there, which comes out in the serving process as the openRequested signal.
 */
#include "app/SingleInstance.h"

#include "catalogue/Diag.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace quorrel {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::Role SingleInstance::claim(const QStringList& urls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Role::alone;
    if (bus.registerService(QString::fromLatin1(serviceName))) {
        bus.registerObject(QString::fromLatin1(objectPath), this,
                           QDBusConnection::ExportScriptableSlots);
        return Role::primary;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.quorrel.Quorrel"), QStringLiteral("Open"));
    call << urls;
    // This blocks the caller for up to 5000 ms; an error or a timeout ends in `alone`, so the
    // folders are still handled here.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Role::forwarded;
    Diag::log("app: the running instance did not answer · " + answer.errorName().toStdString());
    return Role::alone;
}

void SingleInstance::Open(const QStringList& urls) {
    emit openRequested(urls);
}

} // namespace quorrel
