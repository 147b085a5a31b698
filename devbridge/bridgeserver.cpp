#include "bridgeserver.h"

#include <QHttpServerRequest>

namespace devbridge {

BridgeHttpServer::BridgeHttpServer(RequestHandler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler))
{
}

bool BridgeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Returning true for an upgrade hands the socket to the WebSocket server, whatever was
    // written: so an upgrade we take gets no reply from us, and one we do not take gets its
    // ordinary reply (404, 401, ...) and false, after which Qt closes the connection.
    bool upgrade = false;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("upgrade", Qt::CaseInsensitive) == 0 && value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            upgrade = true;
    }
    if (upgrade && m_acceptUpgrade && m_acceptUpgrade(request))
        return true;
    m_handler(request, makeResponder(request, socket));
    return !upgrade;
}

// Qt 6.4 reaches this only for a WebSocket upgrade that handleRequest() has already
// answered and refused; answering again would write a second reply.
void BridgeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
}

} // namespace devbridge
