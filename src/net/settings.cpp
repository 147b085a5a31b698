#include "settings.h"

#include "jsonread.h"

#include <QRegularExpression>

namespace kelvo {

namespace {
const QString kBaseUrl = QStringLiteral("baseUrl");
const QString kBridgeUrl = QStringLiteral("bridgeUrl");
const QString kApiKey = QStringLiteral("apiKey");
const QString kUserName = QStringLiteral("userName");
const QString kAssistantName = QStringLiteral("assistantName");
const QString kVoiceReplies = QStringLiteral("voiceReplies");
const QString kWakeWord = QStringLiteral("wakeWord");
const QString kMicId = QStringLiteral("micId");

void take(const QJsonObject &from, const QString &name, QString &into)
{
    if (const auto v = json::string(from.value(name)))
        into = *v;
}

void take(const QJsonObject &from, const QString &name, bool &into)
{
    if (const auto v = json::boolean(from.value(name)))
        into = *v;
}
} // namespace

Settings Settings::fromJson(const QJsonObject &stored)
{
    Settings s;
    take(stored, kBaseUrl, s.baseUrl);
    take(stored, kBridgeUrl, s.bridgeUrl);
    take(stored, kApiKey, s.apiKey);
    take(stored, kUserName, s.userName);
    take(stored, kAssistantName, s.assistantName);
    take(stored, kVoiceReplies, s.voiceReplies);
    take(stored, kWakeWord, s.wakeWord);
    take(stored, kMicId, s.micId);

    static const QStringList known{kBaseUrl, kBridgeUrl, kApiKey, kUserName, kAssistantName,
                                   kVoiceReplies, kWakeWord, kMicId};
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!known.contains(it.key()))
            s.unknownFields.insert(it.key(), it.value());
    }
    return s;
}

QJsonObject Settings::toJsonWithoutKey() const
{
    QJsonObject o = unknownFields;
    o.insert(kBaseUrl, baseUrl);
    o.insert(kBridgeUrl, bridgeUrl);
    o.insert(kUserName, userName);
    o.insert(kAssistantName, assistantName);
    o.insert(kVoiceReplies, voiceReplies);
    o.insert(kWakeWord, wakeWord);
    o.insert(kMicId, micId);
    return o;
}

QString bridgeBaseUrl(const Settings &settings)
{
    if (!settings.bridgeUrl.isEmpty())
        return settings.bridgeUrl;
    static const QRegularExpression trailingPort(QStringLiteral(":[0-9]+\\z"));
    QString url = settings.baseUrl;
    return url.replace(trailingPort, QStringLiteral(":8643"));
}

QString coreBaseUrl(const Settings &settings)
{
    return bridgeBaseUrl(settings) + QStringLiteral("/core");
}

} // namespace kelvo
