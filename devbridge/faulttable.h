#pragma once

#include "devbridge.h"

#include <QMap>
#include <optional>

namespace devbridge {

struct ApiReply;
struct ApiRequest;

/// Injected faults by method and decoded path. An exact method wins over "*".
class FaultTable
{
public:
    void set(const QByteArray &method, const QString &path, const Fault &fault);
    void clear();
    [[nodiscard]] std::optional<Fault> find(const QByteArray &method, const QString &path) const;

    // The HTTP form of set(): {method, path, status, delayMs, body, contentType}. The body
    // may be a string (sent as it is) or any other JSON value (sent as compact JSON).
    ApiReply setFromJson(const QByteArray &body);

private:
    QMap<std::pair<QByteArray, QString>, Fault> m_faults;
};

} // namespace devbridge
