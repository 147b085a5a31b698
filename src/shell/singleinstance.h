#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace kelvo {

/// Keeps one running instance per user. The first start holds a lock file and listens on
/// a local socket beside it; a later start finds the lock taken, asks the running
/// instance over the socket to show itself, and is told to end. A lock and a socket left
/// behind by a crashed run are cleared on the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Running,   // this process is the instance (or the running one could not be reached)
        Forwarded, // another instance runs and was asked to show itself
    };

    /// `folder` holds the lock and the socket (the user's runtime folder, private to the
    /// user); `name` names both (the application id).
    SingleInstance(const QString &folder, const QString &name, QObject *parent = nullptr);

    /// Becomes the running instance, or hands `activationToken` (the launcher's token that
    /// lets a window take the focus, may be empty) to the one that runs.
    [[nodiscard]] Role claim(const QByteArray &activationToken = {});

    [[nodiscard]] QString socketPath() const { return m_socketPath; }
    [[nodiscard]] QString lockPath() const { return m_lockPath; }

signals:
    /// Another start asked this instance to show its window.
    void activationRequested(const QString &activationToken);

private:
    [[nodiscard]] bool forward(const QByteArray &activationToken) const;
    void listen();
    void serve(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace kelvo
