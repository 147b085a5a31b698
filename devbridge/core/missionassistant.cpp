/*
 * Answers the prompts of a team of operators with canned text, so that a mission can be played
 * through without a model. reply() recognises the step from the prompt's opening, extracts the
 * details with read(), composes the normal text and turns it into a RunScript. A script queued for
 * that step replaces or interrupts the normal course once. handleMissionControl() fills and clears
 * those queues over HTTP, and both sides use the same step names as keys.
 */
#include "missionassistant.h"

#include "apitypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Has to match what stepOf() can return: a name missing here could not be queued, and a name
// stepOf() never gives would leave its queue untouched.
const QStringList steps{u"plan"_s, u"researcher"_s, u"strategist"_s, u"builder"_s, u"reviewer"_s, u"deliver"_s};

// ---------------------------------------------------------------------------------------
// What the operators know of their prompt: the parts of the role templates they answer.
// ---------------------------------------------------------------------------------------

/// The text after `start` up to `end` (or to the end of the prompt), trimmed.
QString between(const QString &text, const QString &start, const QString &end)
{
    // A missing start marker gives an empty string, which read() treats as "not in this prompt".
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return {};
    // The end is searched for only after the start marker, so an earlier occurrence of the same
    // text does not count.
    const qsizetype begin = from + start.size();
    const qsizetype to = end.isEmpty() ? -1 : text.indexOf(end, begin);
    return (to < 0 ? text.mid(begin) : text.mid(begin, to - begin)).trimmed();
}

// What read() found in a prompt. An empty field means that its marker was missing or had nothing
// after it, except for user and business, which get a neutral phrase instead.
struct Prompt {
    QString user;
    QString business;
    QString brief;
    QString task;
    QString title;
    QString revision;
    QString draft;
    QString note;
    bool hasResearch = false;
    bool hasStrategy = false;
};

Prompt read(const QString &input)
{
    // The lazy first group stops at the first " on ": "working for the owner on the shop. Today"
    // gives "the owner" and "the shop".
    static const QRegularExpression workingFor(u"working for (.+?) on (.*?)\\. Today"_s);
    // The title group is greedy, so a title that itself contains quotation marks is still captured
    // whole.
    static const QRegularExpression closing(u"The mission \"(.*)\" for (.+?) on (.*?) is finished"_s);
    static const QRegularExpression revision(u"Revision requested by [^:\\n]+: ([^\\n]*)"_s);

    Prompt prompt;
    // The title is captured only by the closing pattern, which is tried when the first one fails.
    // In other prompts it stays empty.
    if (const auto match = workingFor.match(input); match.hasMatch()) {
        prompt.user = match.captured(1);
        prompt.business = match.captured(2);
    } else if (const auto match = closing.match(input); match.hasMatch()) {
        prompt.title = match.captured(1);
        prompt.user = match.captured(2);
        prompt.business = match.captured(3);
    }
    // The inner call drops everything up to the marker, the outer one skips the name before the
    // colon. "Brief from the owner:\nSell more\n\nNext" gives "Sell more". In both forms the brief
    // ends at the first blank line, so later paragraphs are not seen.
    prompt.brief = input.contains(u"Brief from "_s) ? between(between(input, u"Brief from "_s, {}), u":\n"_s, u"\n\n"_s)
                                                    : between(input, u"Mission brief:\n"_s, u"\n\n"_s);
    // The task runs to the Deliverable line if the prompt has one, otherwise to the first blank
    // line.
    prompt.task = between(input, u"Your task: "_s, input.contains(u"\nDeliverable: "_s) ? u"\nDeliverable: "_s : u"\n\n"_s);
    // Without a match captured(1) is empty, so no separate check is needed.
    prompt.revision = revision.match(input).captured(1).trimmed();
    prompt.draft = between(input, u"Draft from the builder:\n"_s, u"\n\nCheck the draft"_s);
    prompt.note = between(input, u"Revision that was applied in this round: "_s, u"\n"_s);
    // Ends at the next heading and not at a blank line, because notes like those from
    // researchReply() contain blank lines themselves. The strategy notes may stop at the first
    // blank line, since only their presence matters.
    prompt.hasResearch = !between(input, u"Research notes:\n"_s, u"\n\nStrategy notes:"_s).isEmpty();
    prompt.hasStrategy = !between(input, u"Strategy notes:\n"_s, u"\n\n"_s).isEmpty();
    if (prompt.business.isEmpty())
        prompt.business = u"the business"_s;
    if (prompt.user.isEmpty())
        prompt.user = u"you"_s;
    return prompt;
}

/// A short title: the brief's first clause, cut at a word before 48 characters.
QString titleOf(const QString &brief)
{
    // "launch the spring menu. Then tell everyone" becomes "Launch the spring menu". A full stop
    // inside a number or an abbreviation cuts as well.
    QString clause = brief.simplified().section(QRegularExpression(u"[.!?;:]"_s), 0, 0);
    // If the last space within the first 48 characters is at index 44, 44 characters remain. With
    // that space at index 20 or earlier the title would get too short, so the cut at 48 stands,
    // even within a word.
    if (clause.size() > 48) {
        clause = clause.left(48);
        if (const qsizetype space = clause.lastIndexOf(u' '); space > 20)
            clause = clause.left(space);
    }
    // Also protects at(0) below, which must not be called on an empty string.
    if (clause.isEmpty())
        return u"New mission"_s;
    return clause.at(0).toUpper() + clause.mid(1);
}

bool mentions(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(text).hasMatch();
}

QString deliverableKind(const QString &brief)
{
    // The order decides when a brief names several kinds: "a newsletter and a checklist" gives an
    // email draft. The word boundaries keep "poster" from counting as a post.
    if (mentions(brief, u"\\b(e-?mail|newsletter|mailing)\\b"_s))
        return u"email draft"_s;
    if (mentions(brief, u"\\b(posts?|social|instagram|tweets?|threads)\\b"_s))
        return u"set of social media posts"_s;
    if (mentions(brief, u"\\b(checklist|to-?do)\\b"_s))
        return u"checklist"_s;
    return u"markdown document"_s;
}

/// Only briefs that ask about facts get a researcher; the others go straight to strategy.
bool needsResearch(const QString &brief)
{
    // Whole words only, in any case: "price" and "pricing" match, "priced" does not.
    return mentions(brief, u"\\b(market|competitors?|research|figures|numbers|data|pric(e|es|ing)|trends?|"
                           "compare|comparison|analy[sz]e|analysis|report|benchmark|revenue|sales)\\b"_s);
}

QString excerpt(const QString &text, qsizetype length = 90)
{
    // Line breaks are collapsed first, so the result fits on one line of a reply. The ellipsis
    // counts towards the length: 200 characters at the default become at most 89 plus "…".
    const QString line = text.simplified();
    return line.size() <= length ? line : line.left(length - 1).trimmed() + u'…';
}

// ---------------------------------------------------------------------------------------
// The operators' replies.
// ---------------------------------------------------------------------------------------

QString planReply(const Prompt &prompt)
{
    const QString kind = deliverableKind(prompt.brief);
    const QString brief = excerpt(prompt.brief);
    // A step that is not needed is sent as an explicit null, so the key "researcher" is present in
    // every plan.
    const QJsonObject plan{
        {u"title"_s, titleOf(prompt.brief)},
        {u"summary"_s, u"Get the facts straight, pick one clear angle, then write a %1 %2 can use today."_s.arg(kind, prompt.user)},
        {u"deliverable"_s, kind},
        {u"researcher"_s, needsResearch(prompt.brief)
             ? QJsonValue(u"Collect the facts and figures behind this brief, with sources: %1"_s.arg(brief))
             : QJsonValue(QJsonValue::Null)},
        {u"strategist"_s, u"Choose the angle, the structure and how success is measured for: %1"_s.arg(brief)},
        {u"builder"_s, u"Write the complete %1 for %2 that answers the brief in full."_s.arg(kind, prompt.business)},
        {u"reviewer"_s, u"Check the %1 against the brief and the tone of %2, fix what is weak and return the final version."_s
                            .arg(kind, prompt.business)},
    };
    // Models like to fence their JSON; the client reads from the first brace to the last.
    return u"```json\n"_s + QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Indented)).trimmed() + u"\n```"_s;
}

QString researchReply(const Prompt &prompt)
{
    // The figures are fixed, and buildReply() quotes the same €38 and 41%, so change them in both
    // places. A percent sign followed by a space is not a place marker, so arg() leaves "41% ("
    // alone.
    return u"## What the sources say\n"
           "- %1's own figures for the last 30 days are steady; the busiest days are Thursday and Friday.\n"
           "- Three comparable businesses changed their offer this quarter; two of them lead with a limited-time price.\n"
           "- Customers mention speed and a personal tone most often in reviews.\n\n"
           "## Figures\n"
           "- Average order value: about €38 (own data, last 30 days).\n"
           "- Returning customers: 41% (own data).\n\n"
           "## Not verified\n"
           "- A market report claims 12% yearly growth in this segment; I could not confirm the source.\n\n"
           "Task covered: %2"_s.arg(prompt.business, excerpt(prompt.task, 120));
}

QString strategyReply(const Prompt &prompt)
{
    return u"## Angle\n"
           "Speak to the customers %1 already has: personal, concrete, no hype.\n\n"
           "## Structure\n"
           "1. One opening line that names the benefit.\n"
           "2. Three short sections, each ending with one action.\n"
           "3. A closing call to action with a date.\n\n"
           "## Success looks like\n"
           "%2 can send or publish it today without edits, and replies or sign-ups rise within a week.\n\n"
           "## Main risk\n"
           "Trying to say everything at once. Keep one message.\n\n"
           "## First three steps\n"
           "1. Confirm the offer and its end date.\n"
           "2. Write the opening line first.\n"
           "3. Cut every sentence that does not serve the brief."_s.arg(prompt.business, prompt.user);
}

QString buildReply(const Prompt &prompt)
{
    // Built from the brief with the same titleOf() as the plan, so the document and the plan carry
    // the same title for the same brief.
    QString text = u"# %1\n\n"_s.arg(titleOf(prompt.brief));
    if (!prompt.revision.isEmpty())
        text += u"_Revised: %1_\n\n"_s.arg(prompt.revision);
    text += u"For %1. %2\n\n"_s.arg(prompt.business, excerpt(prompt.brief, 160));
    text += u"## The short version\n"
            "We keep it personal and concrete: one clear offer, one date, one action.\n\n"
            "## What we do\n"
            "1. Lead with the benefit customers mention most: speed and a personal tone.\n"
            "2. Show one example that proves it.\n"
            "3. Close with the offer and the date it ends.\n\n"_s;
    // The figures come from researchReply(), so this section appears only when the prompt really
    // contained research notes; a mission without a researcher has nothing to quote.
    if (prompt.hasResearch)
        text += u"## Backed by the numbers\n"
                "Average order value is about €38 and 41% of customers come back; the plan builds on that.\n\n"_s;
    if (prompt.hasStrategy)
        text += u"## How we will know it worked\n"
                "Replies and sign-ups rise within a week of sending.\n\n"_s;
    text += u"## Next step\nSend it on Thursday morning, when most customers are active."_s;
    return text;
}

QString reviewReply(const Prompt &prompt)
{
    const QString draft = prompt.draft.isEmpty() ? u"(The builder sent no draft.)"_s : prompt.draft;
    // Both values go into one arg() call, which replaces them in a single pass. With two chained
    // calls, a "%2" inside the business name would be taken for the place of the draft.
    return u"- Tightened the opening so the benefit comes first.\n"
           "- Checked the figures against the research notes.\n"
           "- Kept the tone of %1: personal and direct.\n\n"
           "## Final deliverable\n\n%2"_s.arg(prompt.business, draft);
}

QString deliverReply(const Prompt &prompt)
{
    // The title is known only if the prompt matched the closing pattern in read(); otherwise the
    // sentence speaks of "the mission".
    QString text = u"The team delivered “%1” for %2. It is reviewed and ready to use as it stands."_s
                       .arg(prompt.title.isEmpty() ? u"the mission"_s : prompt.title, prompt.business);
    if (!prompt.note.isEmpty())
        text += u" This round applied your revision: %1."_s.arg(prompt.note);
    text += u" The key decision is to lead with one clear offer and a date. Next, %1 should send it on Thursday "
            "morning and check the replies a week later."_s.arg(prompt.user);
    return text;
}

// Steps of a tool use: a moment of thought, then the tool takes a while.
QList<RunStep> usingTool(const QString &tool)
{
    auto *random = QRandomGenerator::global();
    // bounded() excludes its upper limit, so the delays are 200 to 399 ms and then 400 to 899 ms.
    // A step delay set on CoreRuns overwrites both.
    return {RunStep::tool(tool, true, random->bounded(200, 400)), RunStep::tool(tool, false, random->bounded(400, 900))};
}

QList<RunStep> toolsOf(const QString &step)
{
    // The researcher uses two tools one after the other, which makes four steps. The plan, the
    // review and the delivery use none and go straight to their text.
    if (step == u"researcher")
        return usingTool(u"web_search"_s) + usingTool(u"business_sql"_s);
    if (step == u"strategist")
        return usingTool(u"drive_search"_s);
    if (step == u"builder")
        return usingTool(u"drive_create_document"_s);
    return {};
}

QString normalReply(const QString &step, const Prompt &prompt)
{
    if (step == u"plan")
        return planReply(prompt);
    if (step == u"researcher")
        return researchReply(prompt);
    if (step == u"strategist")
        return strategyReply(prompt);
    if (step == u"builder")
        return buildReply(prompt);
    if (step == u"reviewer")
        return reviewReply(prompt);
    // reply() passes only names from stepOf(), so "deliver" is the one left here.
    return deliverReply(prompt);
}

RunScript answering(QList<RunStep> before, const QString &text)
{
    RunScript script;
    script.steps = std::move(before);
    script.steps += spoken(text, 200);
    // The completing step has to come last: CoreRun ends the stream when it plays it, and steps
    // after it would never be sent.
    script.steps.append(RunStep::complete(100));
    return script;
}

/// The first few tokens of a reply, for a run that breaks off.
QList<RunStep> beginning(const QString &text)
{
    // mid() stops at the end of the list, so a short reply simply gives fewer than six steps.
    return spoken(text, 200).mid(0, 6);
}

// Turns a queued script into the steps to play. The reply passed in is the step's normal text: a
// failure or cancellation plays only its beginning, an approval plays it in full after the answer,
// and a Reply script ignores it.
RunScript scripted(const QString &step, const MissionStepScript &script, const QString &reply)
{
    switch (script.kind) {
    case MissionStepScript::Kind::Reply:
        return answering({}, script.text);
    case MissionStepScript::Kind::Fail: {
        RunScript failing;
        failing.steps = beginning(reply);
        failing.steps.append(RunStep::fail(script.text, 150));
        return failing;
    }
    case MissionStepScript::Kind::Cancel: {
        RunScript cancelled;
        cancelled.steps = beginning(reply);
        // Sent as a plain event, which does not end the run in CoreRun. The body closes because
        // this is the last step and scheduleNext() finds nothing more to play.
        cancelled.steps.append(RunStep::event({{u"event"_s, u"run.cancelled"_s}}, 150));
        return cancelled;
    }
    case MissionStepScript::Kind::Approval: {
        const QJsonObject question{
            {u"event"_s, u"approval.request"_s},
            {u"request_id"_s, u"approval-"_s + step},
            {u"description"_s, u"The %1 wants to save a file to the shared drive"_s.arg(step)},
            {u"command"_s, u"drive_upload \"%1-notes.md\""_s.arg(step)},
            {u"choices"_s, QJsonArray{u"once"_s, u"always"_s, u"deny"_s}},
        };
        RunScript asking;
        asking.steps = spoken(u"I need your go-ahead before I save anything. "_s, 200);
        asking.steps.append(RunStep::approval(question, 150));
        // Each branch brings its own completing step, because the list so far stops at the
        // question. Both end with the same reply; a refusal only leaves out the tool steps.
        asking.ifApproved = answering(toolsOf(step), reply).steps;
        asking.ifDenied = answering({}, reply).steps;
        return asking;
    }
    }
    return answering({}, reply);
}

} // namespace

QString MissionAssistant::stepOf(const QString &input)
{
    // Anchored to the very start of the prompt and kept to its first line, so a prompt that merely
    // quotes such a sentence further down is not taken for an operator's.
    static const QRegularExpression role(u"^You are the (orchestrator|researcher|strategist|builder|reviewer) of "
                                         "[^\\n]*operator team"_s);
    const QRegularExpressionMatch match = role.match(input);
    if (!match.hasMatch())
        return {};
    const QString who = match.captured(1);
    if (who != u"orchestrator")
        return who;
    // The orchestrator speaks twice in a mission, and only the wording tells the two apart.
    // Whatever does not ask for a plan counts as the delivery.
    return input.contains(u"Plan the mission"_s) ? u"plan"_s : u"deliver"_s;
}

bool MissionAssistant::isStep(const QString &step)
{
    return steps.contains(step);
}

std::optional<RunScript> MissionAssistant::reply(const QString &input)
{
    const QString step = stepOf(input);
    // No value means that this is not an operator's prompt and the caller has to find another
    // answer. Queued scripts stay untouched in that case.
    if (step.isEmpty())
        return std::nullopt;
    // Composed even when a script is queued, since most kinds of script play part or all of it.
    const QString text = normalReply(step, read(input));
    // find() does not add an entry for a step that never had one. A queue that has been used up
    // stays in the map, hence the second check. Each prompt takes one script, oldest first.
    auto queued = m_queued.find(step);
    if (queued != m_queued.end() && !queued->isEmpty())
        return scripted(step, queued->dequeue(), text);
    return answering(toolsOf(step), text);
}

void MissionAssistant::queue(const QString &step, MissionStepScript script)
{
    // operator[] creates the queue when a step gets its first script.
    m_queued[step].enqueue(std::move(script));
}

void MissionAssistant::clear()
{
    m_queued.clear();
}

// POST {"step": "builder", "fail": "error"} | {"step": ..., "cancel": true}
//      | {"step": ..., "approval": true} | {"step": "plan", "reply": "text"}
// DELETE drops every queued step script.
std::optional<ApiReply> handleMissionControl(MissionAssistant &missions, const ApiRequest &request)
{
    // For another path no value is returned, which differs from an error reply: the request has
    // not been handled here.
    if (request.path() != u"/_devbridge/core/mission-step")
        return std::nullopt;
    if (request.method == "DELETE") {
        missions.clear();
        return ApiReply::ok();
    }
    if (request.method != "POST")
        return ApiReply::error(405, u"method not allowed"_s);

    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    // A missing or non-text step becomes an empty string, which is not in the list and so gets the
    // 400 below.
    const QString step = body.object.value(u"step").toString();
    if (!MissionAssistant::isStep(step))
        return ApiReply::error(400, u"step must be one of %1"_s.arg(steps.join(u", "_s)));

    MissionStepScript script;
    const QJsonObject &fields = body.object;
    // The first field that fits wins: {"fail": "x", "cancel": true} queues a failure. The type
    // matters too: {"fail": true} is not text and is passed over, while an empty text is accepted.
    // For cancel and approval, false counts as not given.
    if (fields.value(u"fail").isString()) {
        script = {MissionStepScript::Kind::Fail, fields.value(u"fail").toString()};
    } else if (fields.value(u"reply").isString()) {
        script = {MissionStepScript::Kind::Reply, fields.value(u"reply").toString()};
    } else if (fields.value(u"cancel").toBool(false)) {
        script = {MissionStepScript::Kind::Cancel, {}};
    } else if (fields.value(u"approval").toBool(false)) {
        script = {MissionStepScript::Kind::Approval, {}};
    } else {
        return ApiReply::error(400, u"give one of fail (text), reply (text), cancel (true) or approval (true)"_s);
    }
    // Added behind scripts already queued for this step, so several requests prepare several
    // rounds in the order they arrive.
    missions.queue(step, script);
    return ApiReply::ok();
}

} // namespace devbridge
