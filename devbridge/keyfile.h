#pragma once

#include <QString>

namespace devbridge {

/// The API key kept in <dataDir>/api-key (mode 0600): read when the file holds one,
/// otherwise 32 random bytes from the system generator, hex-encoded, written there
/// first. Empty and a reason in *error when the file can be neither read nor written.
QString loadOrCreateApiKey(const QString &dataDir, QString *error);

} // namespace devbridge
