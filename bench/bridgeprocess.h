#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// The development Bridge in a child process on a free loopback port, as it runs beside the
// application: what it does (speech recognition above all) holds up nothing in the
// benchmark's own process. The benchmark defines KELVO_DEVBRIDGE_BINARY.
class BridgeProcess {
public:
    explicit BridgeProcess(QString key) : m_key(std::move(key)) {}

    bool start(const QString &dataDir)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(KELVO_DEVBRIDGE_BINARY),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--key"),
                         m_key, QStringLiteral("--data"), dataDir});
        if (!m_process.waitForStarted())
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~BridgeProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] const QString &key() const { return m_key; }

private:
    QString m_key;
    QProcess m_process;
    quint16 m_port = 0;
};
