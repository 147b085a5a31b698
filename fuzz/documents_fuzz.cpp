// The documents the Bridge sends, read the tolerant way: the dashboard state, the app
// config, every list record, a mission with its plan and roles, and the operator role
// templates with the placeholders filled in. Any bytes go in; every reader must give an
// answer (absent, empty or a value) and never crash.

#include "appconfig.h"
#include "jsonread.h"
#include "mission.h"
#include "missiontext.h"
#include "records.h"
#include "statesnapshot.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>

using namespace kelvo;

namespace {

template <typename Record>
void readRecords(const QJsonValue &value)
{
    const QList<Record> records = readList<Record>(value);
    if (value.isArray() && records.size() != value.toArray().size())
        std::abort(); // a record was lost on the way
}

void readLists(const QJsonValue &value)
{
    readRecords<Automation>(value);
    readRecords<RunRecord>(value);
    readRecords<Goal>(value);
    readRecords<MemoryItem>(value);
    readRecords<DocumentRecord>(value);
    readRecords<SpecialistEntry>(value);
    readRecords<CatalogEntry>(value);
    readRecords<SourceRecord>(value);
    for (const Automation &a : readList<Automation>(value))
        (void)(a.paused() || a.lastRunSucceeded() || a.isBriefingJob());
    for (const Goal &g : readList<Goal>(value))
        (void)g.active();
    for (const MemoryItem &m : readList<MemoryItem>(value))
        (void)m.isBriefing();
    for (const CatalogEntry &c : readList<CatalogEntry>(value))
        (void)c.usesOAuth();
    for (const DocumentRecord &d : readList<DocumentRecord>(value))
        (void)storedDocumentName(d.name);
}

void readState(const QJsonObject &document)
{
    const StateSnapshot state(document);
    (void)state.starsToday();
    (void)state.starsEurToday();
    (void)state.paymentRequestsEurToday();
    (void)state.transactionsToday();
    (void)state.activeSubscriptions();
    (void)state.activeAgencies();
    (void)state.activeCreatorAccounts();
    (void)state.starsMonth();
    (void)state.starsEurMonth();
    (void)state.starsWeekChangePct();
    (void)state.trend();
    for (const MailAccount &account : state.mail()) {
        (void)account.label();
        for (const MailItem &item : account.items)
            (void)item.displayFrom();
    }
    (void)state.calendar();
    for (const Alert &alert : state.alerts())
        (void)alert.toneLabel();
    if (const std::optional<Briefing> briefing = state.briefing())
        (void)briefing->displayText();
    (void)state.bridgeApprovalCount();
    (void)state.sources();
    (void)state.revenueToday();
    (void)state.unreadTotal();
    (void)state.awaitingCount(true);
    (void)state.secondBusinessConnected();
}

void readConfig(const QJsonObject &document)
{
    AppConfig config(document);
    (void)config.userName();
    (void)config.assistantName();
    (void)config.onboarded();
    (void)config.company();
    const QString mode = config.mode();
    if (mode != QLatin1String("business") && mode != QLatin1String("personal"))
        std::abort();
    config.setUserName(QStringLiteral("Fuzz"));
    if (config.userName() != QLatin1String("Fuzz"))
        std::abort();
}

void readMission(const QJsonObject &document)
{
    Mission mission(document);
    (void)mission.id();
    (void)mission.title();
    (void)mission.brief();
    (void)mission.business();
    (void)mission.status();
    (void)mission.phase();
    (void)mission.log();
    (void)mission.deliverable();
    (void)mission.summary();
    (void)mission.error();
    if (const std::optional<MissionPlan> plan = mission.plan()) {
        if (MissionPlan::fromJson(plan->toJson()) != *plan)
            std::abort(); // a plan does not survive its own round trip
    }
    for (const QString &role : MissionRole::all()) {
        if (const std::optional<RoleRecord> record = mission.role(role)) {
            (void)record->status();
            (void)record->task();
            (void)record->hasTask();
            (void)record->output();
            (void)record->started();
            (void)record->ended();
        }
    }
    (void)characterCount(mission.brief());
    (void)leftCharacters(mission.brief(), 50);

    // Edits keep every member the client does not know.
    const qsizetype members = mission.json().size();
    mission.setStatus(MissionStatus::working);
    mission.appendLogEntry(QJsonObject{{QStringLiteral("who"), QStringLiteral("fuzz")}});
    if (mission.json().size() < members)
        std::abort();
}

void readTemplates(const QJsonObject &templates)
{
    TemplateVariables variables;
    for (auto it = templates.begin(); it != templates.end(); ++it)
        variables.insert(it.key(), json::stringOr(it.value()));
    for (auto it = templates.begin(); it != templates.end(); ++it) {
        if (it.value().isString())
            (void)fillTemplate(it.value().toString(), variables);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const json::Parsed parsed = json::parse(bytes);
    if (!parsed.error.isEmpty())
        return 0;
    const QJsonValue &value = parsed.value;
    (void)json::truthy(value);
    readLists(value);
    const QJsonObject object = json::object(value);
    (void)json::objectOrEmpty(bytes);
    readState(object);
    readConfig(object);
    readMission(object);
    readTemplates(object);
    for (auto it = object.begin(); it != object.end(); ++it) {
        readLists(it.value());
        (void)json::at(object, it.key());
        (void)json::integer(it.value());
        (void)json::number(it.value());
        if (it.value().isObject()) {
            readMission(it.value().toObject());
            readState(it.value().toObject());
        }
    }
    return 0;
}
