#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>
#include <memory>

namespace kelvo {

namespace {

// One request per connection: this word, a space, the activation token, a newline.
constexpr QByteArrayView kActivate = "activate";
constexpr qsizetype kMaxRequest = 1024;
// How long a later start waits for a running instance that holds the lock but does not
// listen yet (it is starting too).
constexpr int kForwardPatienceMs = 3000;

// Tokens are opaque printable ASCII; anything else is dropped rather than passed on.
QByteArray cleanToken(QByteArrayView token)
{
    QByteArray clean;
    for (char c : token.first(qMin(token.size(), qsizetype(512)))) {
        if (c > 0x20 && c < 0x7f)
            clean.append(c);
    }
    return clean;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &name, QObject *parent)
    : QObject(parent)
    , m_socketPath(folder + u'/' + name + QStringLiteral(".socket"))
    , m_lockPath(folder + u'/' + name + QStringLiteral(".lock"))
    , m_lock(m_lockPath)
{
    // The lock is held for the whole run: only a holder that no longer exists makes it stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

SingleInstance::Role SingleInstance::claim(const QByteArray &activationToken)
{
    // tryLock removes a lock whose process has gone.
    if (m_lock.tryLock(0)) {
        listen();
        return Role::Running;
    }
    if (m_lock.error() == QLockFile::LockFailedError) {
        const QDeadlineTimer patience(kForwardPatienceMs);
        do {
            if (forward(activationToken))
                return Role::Forwarded;
            QThread::msleep(50);
        } while (!patience.hasExpired());
    } else if (forward(activationToken)) {
        return Role::Forwarded;
    }
    std::fprintf(stderr, "the running instance does not answer on %s; starting another one\n",
                 qPrintable(m_socketPath));
    return Role::Running;
}

bool SingleInstance::forward(const QByteArray &activationToken) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate.toByteArray() + ' ' + cleanToken(activationToken) + '\n');
    const bool sent = socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::listen()
{
    // Holding the lock, any socket file here is a crashed run's.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath)) {
        std::fprintf(stderr, "a second start cannot reach this one: %s\n", qPrintable(m_server.errorString()));
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        received->append(socket->read(kMaxRequest - received->size()));
        const qsizetype end = received->indexOf('\n');
        if (end < 0 && received->size() < kMaxRequest)
            return;
        const QByteArray line = received->first(end < 0 ? received->size() : end);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        if (end < 0 || !(line == kActivate || line.startsWith(kActivate.toByteArray() + ' ')))
            return;
        emit activationRequested(QString::fromLatin1(cleanToken(QByteArrayView(line).sliced(kActivate.size()))));
    });
}

} // namespace kelvo
