#include "keyvaluestore.h"

#include "jsonread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kelvo {

KeyValueStore::KeyValueStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
}

void KeyValueStore::load()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject stored = json::objectOrEmpty(file.readAll());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().isString())
            m_values.insert(it.key(), it.value().toString());
    }
}

std::optional<QString> KeyValueStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool KeyValueStore::setValue(const QString &key, const QString &text)
{
    m_values.insert(key, text);

    QJsonObject all;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        all.insert(it.key(), it.value());

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(all).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace kelvo
