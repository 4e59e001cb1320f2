/*
 * Each accepted socket gets its own heap buffer, which collects bytes until a whole request is in
 * it. The request is then parsed into a Posted, appended to the list that posts() hands out, and
 * answered, after which the connection is closed. It all runs through signals, so a test sees
 * nothing in posts() until its event loop has turned.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for the usage-event tests: it answers every request with an
// empty 200 and keeps what was posted. Runs in the test's event loop.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorrel::test {

struct Posted {
    QByteArray requestLine; // "POST /base/api/event HTTP/1.1"
    QByteArray contentType;
    QByteArray body;
};

class PostServer : public QObject {
public:
    PostServer() {
        // No port is given, so the system picks a free one and base() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString base() const { return QString("http://127.0.0.1:%1/base").arg(m_server.serverPort()); }
    const QList<Posted>& posts() const { return m_posts; }

private:
    void serve(QTcpSocket* socket) {
        auto* buffer = new QByteArray;
        // The buffer lives as long as the connection, since one request may arrive over several
        // readyRead calls.
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Posted posted;
            qsizetype length = 0;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            posted.requestLine = lines.value(0).trimmed();
            for (const QByteArray& line : lines) {
                const QByteArray lower = line.toLower();
                if (lower.startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
                if (lower.startsWith("content-type:"))
                    posted.contentType = line.mid(13).trimmed();
            }
            // The body may arrive after the headers. With the blank line found at 100 and a
            // Content-Length of 20, this waits for 124 bytes; without that header the length stays
            // 0 and the request ends at the blank line.
            if (buffer->size() < end + 4 + length)
                return;
            posted.body = buffer->mid(end + 4, length);
            m_posts.append(posted);
            buffer->clear();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QList<Posted> m_posts;
};

} // namespace quorrel::test
