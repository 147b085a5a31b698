#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the Bridge's list replies. Each keeps the object it was read from, so a
// record handed back to the server loses no member this client does not know.
namespace kelvo {

struct Automation {
    QString id;
    QString name;
    QString schedule;
    std::optional<bool> enabled;
    QString nextRun;
    QString lastRun;
    QString lastStatus;
    QJsonObject raw;

    [[nodiscard]] bool paused() const { return enabled == false; }
    [[nodiscard]] bool lastRunSucceeded() const { return lastStatus == QStringLiteral("ok"); }
    /// The job that produces the morning briefing.
    [[nodiscard]] bool isBriefingJob() const { return name.contains(QStringLiteral("briefing"), Qt::CaseInsensitive); }
    static Automation fromJson(const QJsonObject &o);
};

struct RunRecord {
    QString name;
    QString status;
    QString start;
    std::optional<qint64> durationSeconds;
    QString error;
    QJsonObject raw;
    static RunRecord fromJson(const QJsonObject &o);
};

struct Goal {
    QString goal;
    QString status;
    std::optional<qint64> turnsUsed;
    std::optional<qint64> maxTurns;
    QJsonObject raw;

    [[nodiscard]] bool active() const { return status == QStringLiteral("active"); }
    static Goal fromJson(const QJsonObject &o);
};

struct MemoryItem {
    QString key;
    QString text;
    QJsonObject raw;

    [[nodiscard]] bool isBriefing() const { return key.startsWith(QStringLiteral("briefing"), Qt::CaseInsensitive); }
    static MemoryItem fromJson(const QJsonObject &o);
};

struct DocumentRecord {
    QString name;
    QString kind;
    std::optional<qint64> size;
    QJsonObject raw;
    static DocumentRecord fromJson(const QJsonObject &o);
};

struct SpecialistEntry {
    QString id;
    QString name;
    QString desc;
    QStringList palette;
    QJsonObject raw;
    static SpecialistEntry fromJson(const QJsonObject &o);
};

struct CatalogEntry {
    QString name;
    QString description;
    bool installed = false;
    QStringList needs;
    QString auth;
    QJsonObject raw;

    [[nodiscard]] bool usesOAuth() const { return auth == QStringLiteral("oauth"); }
    static CatalogEntry fromJson(const QJsonObject &o);
};

struct SourceRecord {
    QString id;
    QString name;
    QString type;
    QString status;
    QString detail;
    QString business;
    QJsonObject raw;

    [[nodiscard]] bool healthy() const { return status == QStringLiteral("ok"); }
    static SourceRecord fromJson(const QJsonObject &o);
};

/// The form of a new custom source; all nine members are always sent.
struct SourceForm {
    QString type;
    QString id;
    QString name;
    QString business;
    QString adminUrl;
    QString baseUrl;
    QString headerName;
    QString headerValue;
    QString account;
    [[nodiscard]] QJsonObject toJson() const;
};

/// The name under which the Bridge lists an uploaded file: every character but ASCII
/// letters, digits, "_", ".", "-", space, "(" and ")" becomes "_", cut to 120 characters
/// (characters as the Bridge counts them: an emoji is one).
QString storedDocumentName(const QString &fileName);

/// Reads an array of records; anything that is not an array gives an empty list, and an
/// element that is not an object reads as a record with every member absent.
template <typename Record>
QList<Record> readList(const QJsonValue &value)
{
    QList<Record> records;
    if (!value.isArray())
        return records;
    for (const auto &element : value.toArray())
        records.append(Record::fromJson(element.toObject()));
    return records;
}

} // namespace kelvo
