#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

/// Spins the event loop until `done` holds or the time is up; false on time-out.
/// (A safety net against hangs, not a measurement.)
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

/// Writes a JSON object of text values as the key-value storage file.
void writeStorageFile(const QString &path, const QJsonObject &values);

} // namespace testsupport
