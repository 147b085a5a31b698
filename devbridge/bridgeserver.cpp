#include "bridgeserver.h"

namespace devbridge {

BridgeHttpServer::BridgeHttpServer(RequestHandler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler))
{
}

bool BridgeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    m_handler(request, makeResponder(request, socket));
    return true;
}

// handleRequest() always answers, so Qt 6.4 reaches this only for a WebSocket upgrade
// while nothing is connected to newWebSocketConnection, and only after handleRequest()
// has already answered that same request: answering again would write a second reply.
void BridgeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
}

} // namespace devbridge
