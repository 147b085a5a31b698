#include "chunkedresponse.h"

#include <QHttpServerResponder>
#include <QTcpSocket>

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
    // abort() throws away what is still queued in the socket; the client must get every
    // chunk written before the cut.
    m_socket->flush();
    if (m_socket->bytesToWrite() > 0)
        m_socket->disconnectFromHost();
    else
        m_socket->abort();
}

void ChunkedResponse::onDisconnected()
{
    if (m_done)
        return;
    m_done = true;
    emit clientLeft();
}

} // namespace devbridge
