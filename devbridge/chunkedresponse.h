#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
class QTcpSocket;
QT_END_NAMESPACE

namespace devbridge {

/// A response whose body is written piece by piece, long after the request handler has
/// returned: each write() is one HTTP chunk. Qt HttpServer 6.4 has no streaming API, so
/// this keeps the responder alive and does the chunked framing itself.
class ChunkedResponse : public QObject
{
    Q_OBJECT
public:
    // Writes the status line and headers at once, so the client sees the response begin
    // before the first chunk.
    ChunkedResponse(QHttpServerResponder &&responder, const QByteArray &contentType,
                    QObject *parent = nullptr);
    ~ChunkedResponse() override;

    // False once the body has ended or the client has gone.
    [[nodiscard]] bool isOpen() const;

    void write(const QByteArray &chunk);
    void end();   // the terminating empty chunk: the body is complete
    void abort(); // resets the connection without ending the body

signals:
    // The client closed the connection before the body ended. Emitted once, and never
    // after end() or abort().
    void clientLeft();

private:
    void onDisconnected();

    std::unique_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
    bool m_done = false;
};

} // namespace devbridge
