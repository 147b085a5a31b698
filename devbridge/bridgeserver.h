#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerResponder>

#include <functional>

namespace devbridge {

/// Qt HttpServer without its router: every request goes to one callback, which sees
/// the request target before any route matching and owns the responder from then on.
///
/// WebSocket upgrades (Qt 6.4): Qt calls handleRequest() first and hands the socket to its
/// WebSocket server only when handleRequest() returns true, newWebSocketConnection is
/// connected, and nothing was written for the upgrade request.
class BridgeHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using RequestHandler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;

    explicit BridgeHttpServer(RequestHandler handler, QObject *parent = nullptr);

    /// Which WebSocket upgrade requests go to the WebSocket server (nothing is written for
    /// them); any other gets its ordinary reply, and the connection is closed.
    void setUpgradeFilter(std::function<bool(const QHttpServerRequest &)> accept) { m_acceptUpgrade = std::move(accept); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    RequestHandler m_handler;
    std::function<bool(const QHttpServerRequest &)> m_acceptUpgrade;
};

} // namespace devbridge
