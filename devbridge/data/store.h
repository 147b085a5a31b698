#pragma once

#include <QDateTime>
#include <QMap>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace devbridge {

/// The mutable collections of the Bridge. Each one lives in a file of a fixed name in
/// the data folder, so nothing a client sends ever becomes part of a path.
enum class Collection {
    AppConfig,
    Sources,
    Automations,
    Catalog,
    Goals,
    Rules,
    Specialists,
    Missions,
    Documents,
};

/// Holds the collections in memory and writes each one back as a whole (atomically, via
/// QSaveFile) after every change. Collections missing on disk start from the demo data.
class Store
{
public:
    // An empty dataDir keeps everything in memory.
    explicit Store(QString dataDir);

    // Creates the data folder (owner-only) and loads or seeds every collection.
    bool open(const QDateTime &now, QString *error);

    [[nodiscard]] QJsonArray array(Collection collection) const;
    [[nodiscard]] QJsonObject object(Collection collection) const;
    void replace(Collection collection, const QJsonValue &value);
    // Removes the element of an array collection whose "id" is id; false when none is.
    bool removeById(Collection collection, const QString &id);

    [[nodiscard]] QString dataDir() const { return m_dataDir; }
    [[nodiscard]] bool isPersistent() const { return !m_dataDir.isEmpty(); }

private:
    void load(Collection collection, const QDateTime &now);
    void write(Collection collection) const;
    [[nodiscard]] QString filePath(Collection collection) const;

    QString m_dataDir;
    QMap<Collection, QJsonValue> m_values;
};

} // namespace devbridge
