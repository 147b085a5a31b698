#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

/// Mission status values.
namespace MissionStatus {
inline const QString planning = QStringLiteral("planning");
inline const QString working = QStringLiteral("working");
inline const QString reviewing = QStringLiteral("reviewing");
inline const QString delivering = QStringLiteral("delivering");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
inline const QString interrupted = QStringLiteral("interrupted");

/// done, failed and interrupted: nothing of the mission is in progress.
[[nodiscard]] bool isSettled(const QString &status);
} // namespace MissionStatus

/// Mission phase values, in the order the board draws them.
namespace MissionPhase {
inline const QString plan = QStringLiteral("plan");
inline const QString research = QStringLiteral("research");
inline const QString build = QStringLiteral("build");
inline const QString review = QStringLiteral("review");
inline const QString deliver = QStringLiteral("deliver");
inline const QString done = QStringLiteral("done");
} // namespace MissionPhase

/// Role status values.
namespace RoleStatus {
inline const QString idle = QStringLiteral("idle");
inline const QString working = QStringLiteral("working");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
inline const QString skipped = QStringLiteral("skipped");
} // namespace RoleStatus

/// The four roles with a record of their own, in their fixed order.
namespace MissionRole {
inline const QString researcher = QStringLiteral("researcher");
inline const QString strategist = QStringLiteral("strategist");
inline const QString builder = QStringLiteral("builder");
inline const QString reviewer = QStringLiteral("reviewer");
[[nodiscard]] const QStringList &all();
} // namespace MissionRole

/// The first `count` characters (code points) of a text; a surrogate pair is never split.
[[nodiscard]] QString leftCharacters(const QString &text, qsizetype count);
/// How many characters (code points) a text has.
[[nodiscard]] qsizetype characterCount(const QString &text);
/// Local wall-clock time as "YYYY-MM-DDTHH:MM:SS": no fraction, no zone.
[[nodiscard]] QString localTimestamp(const QDateTime &when = QDateTime::currentDateTime());

/// What the orchestrator planned. Written by the engine, so it is a plain value; a null
/// researcher or strategist task means that role is not needed.
struct MissionPlan {
    QString title;
    QString summary;
    QString deliverable;
    std::optional<QString> researcher;
    std::optional<QString> strategist;
    QString builder;
    QString reviewer;

    /// Tolerant: members of the wrong type read as absent.
    static MissionPlan fromJson(const QJsonObject &object);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const MissionPlan &, const MissionPlan &) = default;
};

/// One role's progress: a thin view over its JSON object, so that members the client does
/// not know survive a save.
class RoleRecord {
public:
    RoleRecord() = default;
    explicit RoleRecord(QJsonObject object) : m_object(std::move(object)) {}
    /// A fresh record: the given status and task, empty output, no times.
    static RoleRecord fresh(const QString &status, const std::optional<QString> &task);

    [[nodiscard]] QString status() const;
    /// Empty when the role has no task (null or absent).
    [[nodiscard]] QString task() const;
    [[nodiscard]] bool hasTask() const;
    [[nodiscard]] QString output() const;
    [[nodiscard]] QString started() const;
    [[nodiscard]] QString ended() const;

    void setStatus(const QString &status);
    void setOutput(const QString &output);
    void setStarted(const QString &timestamp);
    void setEnded(const QString &timestamp);

    [[nodiscard]] const QJsonObject &json() const { return m_object; }

private:
    QJsonObject m_object;
};

/// A mission document as the Bridge stores it, read through typed accessors. The object
/// itself is kept whole, so every member the Bridge adds goes back with the next save.
class Mission {
public:
    Mission() = default;
    explicit Mission(QJsonObject object) : m_object(std::move(object)) {}

    [[nodiscard]] QString id() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString brief() const;
    [[nodiscard]] QString business() const;
    [[nodiscard]] QString status() const;
    [[nodiscard]] QString phase() const;
    [[nodiscard]] std::optional<MissionPlan> plan() const;
    /// The role's record; absent when the mission has none (or not an object).
    [[nodiscard]] std::optional<RoleRecord> role(const QString &roleId) const;
    [[nodiscard]] QJsonArray log() const;
    [[nodiscard]] QString deliverable() const;
    [[nodiscard]] QString summary() const;
    /// Empty when null or absent.
    [[nodiscard]] QString error() const;

    void setTitle(const QString &title);
    void setStatus(const QString &status);
    void setPhase(const QString &phase);
    void setPlan(const MissionPlan &plan);
    /// Replaces the record as a whole: records in the store are never edited in place.
    void setRole(const QString &roleId, const RoleRecord &record);
    void setRoles(const QJsonObject &roles);
    void setLog(const QJsonArray &log);
    void appendLogEntry(const QJsonObject &entry);
    void setDeliverable(const QString &deliverable);
    void setSummary(const QString &summary);
    /// An empty text clears the error (null on the wire).
    void setError(const QString &error);

    [[nodiscard]] const QJsonObject &json() const { return m_object; }

private:
    [[nodiscard]] QString text(QLatin1String member) const;

    QJsonObject m_object;
};

} // namespace kelvo
