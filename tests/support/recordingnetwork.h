#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

namespace testsupport {

/// Notes every request the moment it is made, and every reply once whatever its finished()
/// set off has run, so a test can tell that a request was never issued, or that a reply
/// was dealt with, without waiting to see whether something happens.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QStringList issued;  // "PUT /missions/m-1"
    QStringList settled; // the same, once the reply has finished and been handled

    [[nodiscard]] qsizetype issuedTo(const QString &path) const { return countPath(issued, path); }
    [[nodiscard]] qsizetype settledTo(const QString &path) const { return countPath(settled, path); }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        if (verb.isEmpty())
            verb = op == GetOperation ? "GET" : op == PutOperation ? "PUT" : op == PostOperation ? "POST" : "DELETE";
        const QString entry = QString::fromLatin1(verb) + u' ' + request.url().path();
        issued << entry;
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        // Queued: it runs after every slot of finished(), the client's handler among them.
        connect(reply, &QNetworkReply::finished, this, [this, entry] { settled << entry; }, Qt::QueuedConnection);
        return reply;
    }

private:
    static qsizetype countPath(const QStringList &entries, const QString &path)
    {
        qsizetype n = 0;
        for (const QString &e : entries)
            n += e.section(u' ', 1) == path ? 1 : 0;
        return n;
    }
};

} // namespace testsupport
