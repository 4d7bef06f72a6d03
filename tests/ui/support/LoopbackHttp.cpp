/*
 * Serves canned HTTP replies on the loopback address, and points the help page elsewhere for the
 * lifetime of an OfflineHelp. A server answers a connection only once the whole request header has
 * arrived. It counts the request by path, replies, then drops the connection.
 */
#include "LoopbackHttp.h"

#include "ui/main/HelpPage.h"

#include <QTcpSocket>

QUrl unreachableHelpAddress()
{
    QTcpServer probe;
    // With no port given, the system picks a free one; closing the probe leaves that port with no
    // listener, so a request to it is refused.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/1x/vorizuv.html").arg(port));
}

LoopbackHttpServer::LoopbackHttpServer(Reply reply, QByteArray page) : reply_(reply), page_(std::move(page))
{
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            // Each socket deletes itself once disconnected, so the server keeps no list of them.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LoopbackHttpServer::answer(QTcpSocket *socket)
{
    // The request line is enough: "GET /path HTTP/1.1".
    const QByteArray head = socket->peek(socket->bytesAvailable());
    // Peek leaves the bytes buffered, so a partial header waits for the next readyRead with its
    // earlier bytes still there.
    if (!head.contains("\r\n\r\n"))
        return;
    socket->readAll();
    // For "GET /help.html HTTP/1.1" the split gives three parts, and part 1, "/help.html", is the
    // key counted.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() >= 2)
        ++requests_[QString::fromLatin1(requestLine[1])];

    QByteArray response;
    switch (reply_) {
    case Reply::Page:
        response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
        break;
    case Reply::NotFound:
        response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n";
        break;
    case Reply::HangUp:
        // The request is already counted, but no bytes go back before the connection is cut.
        socket->abort();
        return;
    }
    // Content-Length together with Connection: close tells the client where the body ends.
    response += "Content-Length: " + QByteArray::number(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_;
    socket->write(response);
    socket->disconnectFromHost();
}

OfflineHelp::OfflineHelp(const QUrl &url)
{
    HelpPage::redirect(url);
}

OfflineHelp::~OfflineHelp()
{
    // An empty URL is passed on destruction.
    HelpPage::redirect(QUrl());
}
