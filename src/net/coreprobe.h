#pragma once

#include "settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace kelvo {

/// The outcome of the last probe of the Core: whether it answered and accepted the key,
/// and the text shown about it (the model list, or why not).
struct ConnectionStatus {
    bool ok = false;
    QString detail = QStringLiteral("not connected");
    bool operator==(const ConnectionStatus &) const = default;
};

/// Asks the Core for its models. Never fails: every failure is a status with ok false.
QCoro::Task<ConnectionStatus> probeCore(QNetworkAccessManager &network, Settings settings);

} // namespace kelvo
