/*
 * Gives typed reading and writing of mission data held as JSON, plus the text and time helpers
 * that go with it. Mission and RoleRecord look their members up in the wrapped object on each call
 * and cache nothing, so a setter's change shows in the next read. MissionPlan instead copies its
 * seven members out of JSON and back. Plans and role records leave a Mission as copies: a change
 * to one counts only once setPlan or setRole puts it back.
 */
#include "mission.h"

#include "jsonread.h"

namespace kelvo {

namespace {

// Getters and setters share these keys, but toJson and fresh spell the same names as literals, so
// a renamed key has to change there too.
const QLatin1String kId("id"), kTitle("title"), kBrief("brief"), kBusiness("business"), kStatus("status"),
    kPhase("phase"), kPlan("plan"), kRoles("roles"), kLog("log"), kDeliverable("deliverable"),
    kSummary("summary"), kError("error"), kTask("task"), kOutput("output"), kStarted("started"),
    kEnded("ended");

// Keeps "no text" apart from an empty text: the first becomes an explicit null, the second stays
// an empty string.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The comparison is exact, so an empty or unknown status counts as not settled.
bool MissionStatus::isSettled(const QString &status)
{
    return status == done || status == failed || status == interrupted;
}

const QStringList &MissionRole::all()
{
    static const QStringList roles{researcher, strategist, builder, reviewer};
    return roles;
}

QString leftCharacters(const QString &text, qsizetype count)
{
    qsizetype index = 0;
    // `index` counts UTF-16 units, `seen` counts characters. For "a😀b" (four units) and a count of
    // 2, `index` goes 0, 1, 3 and the first three units are returned. An unpaired surrogate counts
    // as one character; a count of zero or less gives an empty text.
    for (qsizetype seen = 0; index < text.size() && seen < count; ++seen)
        index += (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(index);
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        // Skips the low half of a pair, so "a😀b" counts 3, by the same pairing rule as
        // leftCharacters.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

QString localTimestamp(const QDateTime &when)
{
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

MissionPlan MissionPlan::fromJson(const QJsonObject &object)
{
    MissionPlan plan;
    plan.title = json::stringOr(object.value(kTitle));
    plan.summary = json::stringOr(object.value(QLatin1String("summary")));
    plan.deliverable = json::stringOr(object.value(QLatin1String("deliverable")));
    // These two stay optional because runMission marks a role without a value as skipped.
    plan.researcher = json::string(object.value(QLatin1String("researcher")));
    plan.strategist = json::string(object.value(QLatin1String("strategist")));
    plan.builder = json::stringOr(object.value(QLatin1String("builder")));
    plan.reviewer = json::stringOr(object.value(QLatin1String("reviewer")));
    return plan;
}

QJsonObject MissionPlan::toJson() const
{
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("deliverable"), deliverable},
        {QStringLiteral("researcher"), optionalText(researcher)},
        {QStringLiteral("strategist"), optionalText(strategist)},
        {QStringLiteral("builder"), builder},
        {QStringLiteral("reviewer"), reviewer},
    };
}

// The start and end members are left out, so storing a fresh record over an old one also drops the
// old times.
RoleRecord RoleRecord::fresh(const QString &status, const std::optional<QString> &task)
{
    return RoleRecord(QJsonObject{
        {QStringLiteral("status"), status},
        {QStringLiteral("task"), optionalText(task)},
        {QStringLiteral("output"), QString()},
    });
}

QString RoleRecord::status() const { return json::stringOr(m_object.value(kStatus)); }
QString RoleRecord::task() const { return json::stringOr(m_object.value(kTask)); }
// An empty task counts as none, so the engine's isReady does not pick such a role.
bool RoleRecord::hasTask() const { return !task().isEmpty(); }
QString RoleRecord::output() const { return json::stringOr(m_object.value(kOutput)); }
QString RoleRecord::started() const { return json::stringOr(m_object.value(kStarted)); }
QString RoleRecord::ended() const { return json::stringOr(m_object.value(kEnded)); }

void RoleRecord::setStatus(const QString &status) { m_object.insert(kStatus, status); }
void RoleRecord::setOutput(const QString &output) { m_object.insert(kOutput, output); }
void RoleRecord::setStarted(const QString &timestamp) { m_object.insert(kStarted, timestamp); }
void RoleRecord::setEnded(const QString &timestamp) { m_object.insert(kEnded, timestamp); }

QString Mission::text(QLatin1String member) const
{
    return json::stringOr(m_object.value(member));
}

QString Mission::id() const { return text(kId); }
QString Mission::title() const { return text(kTitle); }
QString Mission::brief() const { return text(kBrief); }
QString Mission::business() const { return text(kBusiness); }
QString Mission::status() const { return text(kStatus); }
QString Mission::phase() const { return text(kPhase); }
QString Mission::deliverable() const { return text(kDeliverable); }
QString Mission::summary() const { return text(kSummary); }
QString Mission::error() const { return text(kError); }

std::optional<MissionPlan> Mission::plan() const
{
    const QJsonValue plan = m_object.value(kPlan);
    // Without a plan object runMission plans again; an empty object still counts as a plan.
    if (!plan.isObject())
        return std::nullopt;
    return MissionPlan::fromJson(plan.toObject());
}

std::optional<RoleRecord> Mission::role(const QString &roleId) const
{
    // A missing or malformed roles member turns into an empty object here, so the lookup simply
    // finds nothing.
    const QJsonValue record = m_object.value(kRoles).toObject().value(roleId);
    if (!record.isObject())
        return std::nullopt;
    return RoleRecord(record.toObject());
}

QJsonArray Mission::log() const
{
    return json::array(m_object.value(kLog));
}

void Mission::setTitle(const QString &title) { m_object.insert(kTitle, title); }
void Mission::setStatus(const QString &status) { m_object.insert(kStatus, status); }
void Mission::setPhase(const QString &phase) { m_object.insert(kPhase, phase); }
// Replaces the whole plan member, so anything in it beyond MissionPlan's fields is lost.
void Mission::setPlan(const MissionPlan &plan) { m_object.insert(kPlan, plan.toJson()); }
void Mission::setRoles(const QJsonObject &roles) { m_object.insert(kRoles, roles); }
void Mission::setLog(const QJsonArray &log) { m_object.insert(kLog, log); }
void Mission::setDeliverable(const QString &deliverable) { m_object.insert(kDeliverable, deliverable); }
void Mission::setSummary(const QString &summary) { m_object.insert(kSummary, summary); }

void Mission::setRole(const QString &roleId, const RoleRecord &record)
{
    // toObject gives a copy, so the changed object must be inserted again; the other roles'
    // records stay as they were.
    QJsonObject roles = m_object.value(kRoles).toObject();
    roles.insert(roleId, record.json());
    m_object.insert(kRoles, roles);
}

void Mission::appendLogEntry(const QJsonObject &entry)
{
    QJsonArray entries = log();
    entries.append(entry);
    m_object.insert(kLog, entries);
}

void Mission::setError(const QString &error)
{
    // Clearing writes null instead of removing the member, so the saved document still carries it.
    m_object.insert(kError, error.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(error));
}

} // namespace kelvo
