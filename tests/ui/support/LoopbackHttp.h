#pragma once

#include <QByteArray>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

// A port on the loopback address on which nothing listens: a request to it
// is refused at once, as a help site that cannot be reached.
QUrl unreachableHelpAddress();

// A tiny web server on the loopback address that answers every GET with one
// canned reply and counts the requests per path. Stops with the object.
class LoopbackHttpServer : public QObject {
public:
    enum class Reply { Page, NotFound, HangUp };

    explicit LoopbackHttpServer(Reply reply, QByteArray page = {});

    // The server's address for `path`.
    QUrl url(const QString &path) const;
    int requests(const QString &path) const { return requests_.value(path); }

private:
    void answer(QTcpSocket *socket);

    QTcpServer server_;
    Reply reply_;
    QByteArray page_;
    QMap<QString, int> requests_;
};

// While it lives, the help pages made ask the loopback address of `url`
// instead of the online help, so that tests stay off the network.
class OfflineHelp {
public:
    explicit OfflineHelp(const QUrl &url = unreachableHelpAddress());
    ~OfflineHelp();
    OfflineHelp(const OfflineHelp &) = delete;
    OfflineHelp &operator=(const OfflineHelp &) = delete;
};
