#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kelvo {

/// The per-user key-value storage: a JSON object of text values in one file, rewritten
/// atomically on every change. An unreadable or corrupt file reads as empty.
class KeyValueStore {
public:
    explicit KeyValueStore(QString filePath);

    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    /// False when the file could not be written; the value is kept in memory regardless.
    bool setValue(const QString &key, const QString &text);

    [[nodiscard]] QString filePath() const { return m_filePath; }

private:
    void load();

    QString m_filePath;
    QHash<QString, QString> m_values;
};

} // namespace kelvo
