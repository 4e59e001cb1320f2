#pragma once

#include <QObject>
#include <QStringList>

namespace quorrel {

// One running Quorrel per desktop session. The first instance takes a well-known name on the
// session bus and serves an Open method there; a later launch hands its folders to it and ends.
// The session bus only carries calls between processes of the same user, so there is no socket
// of our own to guard. Without a session bus every launch runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorrel.Quorrel")
public:
    static constexpr const char* serviceName = "org.quorrel.Quorrel";
    static constexpr const char* objectPath = "/org/quorrel/Quorrel";

    enum class Role { primary, forwarded, alone };

    explicit SingleInstance(QObject* parent = nullptr);

    // Claims the name, or forwards `urls` (absolute file URLs as text) to the instance that
    // holds it. `primary`: this process serves the name; `forwarded`: another instance took the
    // folders and this one should end; `alone`: no bus, or the bus refused us: run on our own.
    Role claim(const QStringList& urls);

public slots:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QStringList& urls);

signals:
    void openRequested(const QStringList& urls);
};

} // namespace quorrel
