#pragma once

#include <QJsonArray>

namespace devbridge {

/// The stored custom sources as every reply shows them: without their secrets.
QJsonArray publicSources(const QJsonArray &storedSources);

} // namespace devbridge
