#include "settingsstore.h"

#include "jsonread.h"
#include "keyvaluestore.h"
#include "secretstore.h"

#include <QJsonDocument>

namespace kelvo {

namespace {
const QString kSettingsKey = QStringLiteral("kelvo.settings.v1");
const QString kDetailedKey = QStringLiteral("kelvo.detailed");
} // namespace

SettingsStore::SettingsStore(KeyValueStore &storage, SecretStore &secrets)
    : m_storage(storage)
    , m_secrets(secrets)
{
}

QCoro::Task<Settings> SettingsStore::loadSettings()
{
    const QString text = m_storage.value(kSettingsKey).value_or(QString());
    Settings settings = text.isEmpty() ? Settings() : Settings::fromJson(json::objectOrEmpty(text.toUtf8()));

    // A key in the JSON text is a leftover of older versions; the credential store wins
    // and the next save moves the key there.
    if (const auto stored = co_await m_secrets.readKey(); stored && !stored->isEmpty())
        settings.apiKey = *stored;
    co_return settings;
}

QCoro::Task<> SettingsStore::saveSettings(Settings settings)
{
    m_storage.setValue(kSettingsKey,
                       QString::fromUtf8(QJsonDocument(settings.toJsonWithoutKey()).toJson(QJsonDocument::Compact)));
    co_await m_secrets.writeKey(settings.apiKey);
}

bool SettingsStore::readDetailedView() const
{
    return m_storage.value(kDetailedKey) != QStringLiteral("0");
}

void SettingsStore::writeDetailedView(bool detailed)
{
    m_storage.setValue(kDetailedKey, detailed ? QStringLiteral("1") : QStringLiteral("0"));
}

QString SettingsStore::secretNotice() const
{
    return m_secrets.notice();
}

} // namespace kelvo
