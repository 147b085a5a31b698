/*
 * Turns missions into what a screen shows of the team, and holds the fixed lists of operators,
 * businesses and ready-made briefs. operatorCards does the main work: it walks the roster and
 * combines the mission's record with the snapshot's live text, tools and running set into one card
 * per operator. The orchestrator has no role record to read here, so its state and text are worked
 * out from the mission as a whole. The functions keep no state between calls apart from constant
 * lists and patterns, so the same input gives the same cards.
 */
#include "operatorteam.h"

#include "pipelinestate.h"

#include <QRegularExpression>

namespace kelvo::team {

namespace {

const QString orchestratorId = QStringLiteral("orchestrator");

// Words for a role's state, not a mission's; statusLabel does the latter. An unknown state gives
// an empty word, while the card still carries the state itself.
QString stateWord(const QString &state)
{
    if (state == RoleStatus::working)
        return QStringLiteral("WORKING");
    if (state == RoleStatus::done)
        return QStringLiteral("DONE");
    if (state == RoleStatus::skipped)
        return QStringLiteral("NOT NEEDED");
    if (state == RoleStatus::failed)
        return QStringLiteral("FAILED");
    if (state == RoleStatus::idle)
        return QStringLiteral("IDLE");
    return QString();
}

// The order of the tests decides. A running plan or deliver phase comes first, so a mission being
// planned again shows as working even while its status still says failed. Between those phases a
// stored plan is enough for done: the orchestrator has finished its part while the others work. An
// interrupted mission shows done with a plan and idle without one.
QString orchestratorState(const Mission &mission, bool running)
{
    const QString phase = mission.phase();
    const QString status = mission.status();
    if (running && (phase == MissionPhase::plan || phase == MissionPhase::deliver))
        return RoleStatus::working;
    if (status == MissionStatus::done)
        return RoleStatus::done;
    if (status == MissionStatus::failed)
        return RoleStatus::failed;
    if (mission.plan())
        return RoleStatus::done;
    return RoleStatus::idle;
}

// Text for the closed card. The job description stands in while there is nothing to show.
QString closedTextOf(const QString &shown, const QString &job)
{
    static const QRegularExpression marks(QStringLiteral("[#*`]"));
    if (shown.isEmpty())
        return job;
    // Markdown marks go before the cut, so they use up none of the 170 characters. The copy is
    // needed because remove changes the string in place.
    return pipeline::rightCharacters(QString(shown).remove(marks), 170);
}

} // namespace

// The order here is the order of the cards. Each id after the orchestrator's is also the key for
// the mission's role record and for the stream's live text and tool, so a changed id would no
// longer find them.
const QList<Operator> &roster()
{
    static const QList<Operator> operators{
        {orchestratorId, QStringLiteral("Orchestrator"),
         QStringLiteral("reads the brief, plans the mission, closes it with a summary")},
        {MissionRole::researcher, QStringLiteral("Researcher"),
         QStringLiteral("facts, data and examples from your sources and the web — never invents")},
        {MissionRole::strategist, QStringLiteral("Strategist"),
         QStringLiteral("angle, structure, success criteria — starts from the brand book")},
        {MissionRole::builder, QStringLiteral("Builder"),
         QStringLiteral("produces the deliverable itself, complete and ready to use")},
        {MissionRole::reviewer, QStringLiteral("Reviewer"),
         QStringLiteral("checks against the brief, fixes what is weak, returns the final version")},
    };
    return operators;
}

const QStringList &businesses()
{
    static const QStringList list{QStringLiteral("Plumora"), QStringLiteral("Quessa"),
                                  QStringLiteral("Tessel Management"), QStringLiteral("Kelvo Desk"),
                                  QStringLiteral("General")};
    return list;
}

// The second value of each entry is spelled exactly as in businesses(); rename one together with
// the other.
const QList<BriefTemplate> &briefTemplates()
{
    static const QList<BriefTemplate> templates{
        {QStringLiteral("20 leads"), QStringLiteral("Plumora"),
         QStringLiteral("Find 20 Dutch OnlyFans management agencies that could use Plumora. For each: name, city, "
                        "website, why they fit, and a one-line personal opener for a DM. Rank by fit.")},
        {QStringLiteral("30 ad angles"), QStringLiteral("Quessa"),
         QStringLiteral("Write 30 ad angles for Quessa aimed at creators who are tired of platform fees. Group them "
                        "by belief (fees, ownership, growth, control). Each angle: hook, 2-line body, CTA.")},
        {QStringLiteral("Landing-page spec"), QStringLiteral("Kelvo Desk"),
         QStringLiteral("Write the complete landing-page spec for Kelvo Desk, ready to hand to a developer: a hero "
                        "(headline, sub-line, primary CTA), three benefit blocks, a \"how it works\" section in "
                        "three steps, a pricing table of the four editions (Solo €19, Studio €49, Business €99 and "
                        "Agency €249 per month) with what each includes, an FAQ of 8 questions with answers, and a "
                        "final CTA. Include all copy, final and ready to build.")},
        {QStringLiteral("YouTube launch plan"), QStringLiteral("Tessel Management"),
         QStringLiteral("Plan the first 10 videos for a Dutch YouTube channel about running businesses with AI "
                        "agents. Per video: title, hook (first 10 seconds), outline, and thumbnail idea. Order them "
                        "as a launch sequence.")},
    };
    return templates;
}

// Compares the id, so the orchestrator takes the assistant's name whatever its roster name says.
QString displayName(const Operator &op, const QString &assistantName)
{
    return op.id == orchestratorId ? assistantName : op.name;
}

// An unknown status gives an empty label. Interrupted reads as paused, since such a mission can be
// resumed.
QString statusLabel(const QString &status)
{
    if (status == MissionStatus::planning)
        return QStringLiteral("PLANNING");
    if (status == MissionStatus::working)
        return QStringLiteral("WORKING");
    if (status == MissionStatus::reviewing)
        return QStringLiteral("REVIEWING");
    if (status == MissionStatus::delivering)
        return QStringLiteral("DELIVERING");
    if (status == MissionStatus::done)
        return QStringLiteral("DELIVERED ✓");
    if (status == MissionStatus::failed)
        return QStringLiteral("FAILED");
    if (status == MissionStatus::interrupted)
        return QStringLiteral("PAUSED");
    return QString();
}

// Folds the four statuses of unfinished work into one tone. It reads the status alone, so
// "running" here does not tell whether an engine run is in progress; operatorCards asks the
// snapshot for that.
QString statusTone(const QString &status)
{
    if (status == MissionStatus::done)
        return QStringLiteral("done");
    if (status == MissionStatus::failed)
        return QStringLiteral("failed");
    if (status == MissionStatus::interrupted)
        return QStringLiteral("paused");
    if (status == MissionStatus::planning || status == MissionStatus::working || status == MissionStatus::reviewing
        || status == MissionStatus::delivering)
        return QStringLiteral("running");
    return QString();
}

int wordCount(const QString &text)
{
    // Without trimming, split would add empty entries at the ends: " a  b " would count 4 instead
    // of 2. An empty text needs its own answer too, as splitting it yields one empty entry.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // The Unicode option lets \s match spaces beyond ASCII, such as the no-break space.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return int(trimmed.split(whitespace).size());
}

QList<OperatorCard> operatorCards(const MissionSnapshot &snapshot, const Mission &mission, const QString &assistantName)
{
    const bool running = snapshot.running.contains(mission.id());
    QList<OperatorCard> cards;
    for (const Operator &op : roster()) {
        OperatorCard card;
        card.id = op.id;
        card.name = displayName(op, assistantName);
        // Keeps the roster's own name even where the card's name is the assistant's.
        card.rosterName = op.name.toUpper();
        QString shown;
        QString finalText;
        if (op.id == orchestratorId) {
            card.state = orchestratorState(mission, running);
            const std::optional<MissionPlan> plan = mission.plan();
            QStringList parts;
            // Either part may be missing; joining a list avoids a stray blank line when just one
            // is there.
            if (plan && !plan->summary.isEmpty())
                parts << QStringLiteral("Plan: ") + plan->summary;
            if (!mission.summary().isEmpty())
                parts << mission.summary();
            finalText = parts.join(QStringLiteral("\n\n"));
            const QString planKey = streamKey(mission.id(), QStringLiteral("plan"));
            const QString deliverKey = streamKey(mission.id(), QStringLiteral("deliver"));
            // Asks whether the key exists, not whether text has arrived: startStream inserts an
            // empty string, so a step that has just begun already hides the previous text. The
            // closed card then shows the job, while the open one falls back to finalText below.
            shown = snapshot.live.contains(planKey)      ? snapshot.live.value(planKey)
                : snapshot.live.contains(deliverKey)     ? snapshot.live.value(deliverKey)
                                                         : finalText;
        } else {
            const std::optional<RoleRecord> record = mission.role(op.id);
            const QString status = record ? record->status() : QString();
            // A missing record and an empty status both count as idle.
            card.state = status.isEmpty() ? RoleStatus::idle : status;
            finalText = record ? record->output() : QString();
            if (record && record->hasTask())
                card.task = record->task();
            const QString key = streamKey(mission.id(), op.id);
            const QString live = snapshot.live.value(key);
            const QString tool = snapshot.tools.value(key);
            // Here the live text must be non-empty, unlike for the orchestrator. Until the first
            // token arrives the tool is shown, so "web_search" reads "using web search…", and
            // without a tool the stored output stays visible.
            shown = !live.isEmpty() ? live
                : !tool.isEmpty()   ? QStringLiteral("using %1…").arg(QString(tool).replace(u'_', u' '))
                                    : finalText;
        }
        card.stateWord = stateWord(card.state);
        card.closedText = closedTextOf(shown, op.job);
        // The middle choice matters for an orchestrator stream without tokens; for the other roles
        // an empty shown already means an empty finalText, which leaves the dash.
        card.openText = !shown.isEmpty() ? shown : !finalText.isEmpty() ? finalText : QStringLiteral("—");
        cards.append(card);
    }
    return cards;
}

} // namespace kelvo::team
