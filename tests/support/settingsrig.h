#pragma once

#include "bridgeclient.h"
#include "devbridge.h"
#include "keyvaluestore.h"
#include "memorysecretstore.h"
#include "settingscontroller.h"
#include "settingsstore.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace testsupport {

/// What the application root builds first: settings kept in a scratch folder with the key
/// in memory, and a Bridge client that reads them. Tests add the parts they wire to it.
struct SettingsRig {
    QTemporaryDir dir;
    kelvo::KeyValueStore storage{dir.filePath(QStringLiteral("storage.json"))};
    MemorySecretStore secrets;
    kelvo::SettingsStore store{storage, secrets};
    kelvo::SettingsController settings;
    kelvo::BridgeClient bridge;

    SettingsRig(QNetworkAccessManager &network, const kelvo::Settings &initial)
        : settings(store, initial)
        , bridge(network, [this] { return settings.record(); })
    {
    }
};

/// Settings that point at a development Bridge, with the given key.
inline kelvo::Settings pointedAt(const devbridge::DevBridge &bridge, const QString &key)
{
    kelvo::Settings s;
    s.bridgeUrl = bridge.baseUrl();
    s.apiKey = key;
    return s;
}

/// How many requests the development Bridge has seen for a path.
inline int requestsTo(const devbridge::DevBridge &bridge, const QString &path)
{
    int n = 0;
    for (const auto &r : bridge.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace testsupport
