#include "chunkedresponse.h"

#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

namespace devbridge {

ChunkedResponse::ChunkedResponse(QHttpServerResponder &&responder, const QByteArray &contentType,
                                 QObject *parent)
    : QObject(parent),
      m_responder(std::make_unique<QHttpServerResponder>(std::move(responder))),
      m_socket(m_responder->socket())
{
    m_responder->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    m_responder->writeHeader("Content-Type", contentType);
    // Proxies and caches must pass every piece on as it comes.
    m_responder->writeHeader("Cache-Control", "no-cache");
    m_responder->writeHeader("Transfer-Encoding", "chunked");
    // writeBody() ends the header block before its first bytes; an empty write sends the
    // headers now instead of with the first chunk.
    m_responder->writeBody(QByteArray());
    if (m_socket) {
        connect(m_socket, &QTcpSocket::disconnected, this, &ChunkedResponse::onDisconnected);
        m_socket->flush();
    }
}

ChunkedResponse::~ChunkedResponse() = default;

bool ChunkedResponse::isOpen() const
{
    return !m_done && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ChunkedResponse::write(const QByteArray &chunk)
{
    // An empty chunk would read as the end of the body.
    if (chunk.isEmpty() || !isOpen())
        return;
    m_responder->writeBody(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    m_socket->flush();
}

void ChunkedResponse::end()
{
    if (!isOpen())
        return;
    m_done = true;
    m_responder->writeBody(QByteArrayLiteral("0\r\n\r\n"));
    m_socket->flush();
}

void ChunkedResponse::abort()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_socket)
        return;
    // A reset throws away whatever the client has not read yet, and a plain close may be
    // taken for the end of the body. So: let every written chunk reach the client, give
    // it a moment to read them, then reset the connection, which it cannot mistake.
    m_socket->flush();
    const QPointer<QTcpSocket> socket = m_socket;
    const auto resetSoon = [socket] {
        QTimer::singleShot(50, socket, [socket] {
            if (socket)
                socket->abort();
        });
    };
    if (m_socket->bytesToWrite() == 0) {
        resetSoon();
        return;
    }
    auto written = std::make_shared<QMetaObject::Connection>();
    *written = connect(m_socket, &QTcpSocket::bytesWritten, m_socket, [socket, written, resetSoon] {
        if (socket && socket->bytesToWrite() == 0) {
            disconnect(*written);
            resetSoon();
        }
    });
}

void ChunkedResponse::onDisconnected()
{
    if (m_done)
        return;
    m_done = true;
    emit clientLeft();
}

} // namespace devbridge
