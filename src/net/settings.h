#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvo {

/// The small record the client keeps on this machine: where the servers are, the key,
/// the names and the voice switches.
struct Settings {
    QString baseUrl = QStringLiteral("http://127.0.0.1:8642");
    QString bridgeUrl;
    QString apiKey;
    QString userName = QStringLiteral("Dorrin");
    QString assistantName = QStringLiteral("Kelvo");
    bool voiceReplies = true;
    bool wakeWord = true;
    QString micId;
    /// Stored members this version does not know; written back unchanged.
    QJsonObject unknownFields;

    /// Defaults shallow-merged with a stored object. Members of the wrong type keep the
    /// default. `apiKey` is taken too, for keys stored by older versions.
    static Settings fromJson(const QJsonObject &stored);
    /// Every field but the API key, which belongs in the credential store.
    [[nodiscard]] QJsonObject toJsonWithoutKey() const;

    [[nodiscard]] bool sameAddressesAndKey(const Settings &other) const
    {
        return apiKey == other.apiKey && baseUrl == other.baseUrl && bridgeUrl == other.bridgeUrl;
    }
    bool operator==(const Settings &other) const = default;
};

/// The Bridge's base URL: `bridgeUrl` as typed, else `baseUrl` with a trailing port
/// replaced by 8643.
QString bridgeBaseUrl(const Settings &settings);
/// The Core run API as the Bridge exposes it.
QString coreBaseUrl(const Settings &settings);

} // namespace kelvo
