/*
 * Turns a user's request into the complete script of a run by matching words in it, not by
 * understanding it. reply() tries its tests in a fixed order and the first match decides, so that
 * order is part of the behaviour. Most branches build a text, from fixed wording or from the
 * snapshot of the demo world, and pass it to answer(), which adds the pacing and the completion.
 * Actions that need consent instead get a script that stops at an approval and carries one branch
 * for each outcome. The count of approvals asked is the only state changed here directly; mission
 * prompts go to the mission assistant first.
 */
#include "scriptedassistant.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// ---------------------------------------------------------------------------------------
// The assistant's words. Every text it can say lives here; %1, %2, ... are filled in from
// the request and the demo world.
// ---------------------------------------------------------------------------------------

namespace say {

const auto greeting = u"Hi %1! Everything is running smoothly. Ask me how we're doing, what's on "
                      "the calendar today, or hand me something to take care of."_s;
const auto greetingNoName = u"Hi! Everything is running smoothly. Ask me how we're doing, what's on "
                            "the calendar today, or hand me something to take care of."_s;

// Figures: total revenue, Stars, their euro value, payment requests, transactions,
// "up"/"down", the weekly change, active subscriptions.
const auto figures = u"Here's how Plumora is doing today. So far we've taken in %1: %2 Stars, "
                     "worth about %3, and %4 in payment requests, over %5 transactions. Stars are "
                     "%6 %7% on last week, and %8 subscriptions are active."_s;
const auto figuresWaiting = u" One thing is waiting for you: %1."_s;
const auto up = u"up"_s;
const auto down = u"down"_s;

// Calendar: how many, the list; then the first event of tomorrow and its time.
const auto calendarToday = u"You have %1 things on today: %2."_s;
const auto calendarClear = u"Your calendar is clear for the rest of today."_s;
const auto calendarTomorrow = u" Tomorrow starts with %1 at %2."_s;
const auto calendarUnreadable = u" I couldn't read one calendar, though: %1."_s;
const auto calendarEntry = u"%1 at %2"_s;

const auto delegated = u"I've handed this to the Chief of Staff: “%1”. They'll split it into steps "
                       "and report back here when it's done. Anything you'd like me to add to the brief?"_s;

// Before an action that cannot be undone, the run asks for approval.
const auto beforeAction = u"I can take care of that. Since it can't be undone, I need your go-ahead first."_s;

// General replies; %1 is the question.
const QString general[] = {
    u"Good question: “%1”. I don't have a tool for that in this demo, so I'll keep it short. "
    "For the business, ask me how we're doing; for your day, ask about the calendar."_s,
    u"You asked “%1”. I'd need a little more context before I can do something useful with it. "
    "Tell me which part matters most and I'll take it from there."_s,
    u"About “%1”: let me think along. The quickest win is usually to look at today's figures "
    "first and decide afterwards. Shall I pull them up?"_s,
};

const auto nothingAsked = u"I didn't catch a question there. Ask me how we're doing, or tell me "
                            "what you'd like me to take care of."_s;

const auto failingStart = u"Let me look into that… "_s;

} // namespace say

/// An action that needs the user's consent, with what is said around it.
struct Action {
    // Searched anywhere in the request; a single hit is enough to select the action.
    QRegularExpression words;
    QString tool;
    QString description; // %1: the request
    // Spoken only on the approved branch, after the tool's completed event; the refused text is
    // the whole of the other branch.
    QString done;
    QString refused;
};

const QList<Action> &actions()
{
    static const auto options = QRegularExpression::CaseInsensitiveOption;
    // Built once, on first use, and searched from top to bottom. A request that fits several
    // entries gets the first: "email Tom, then delete the draft" asks to send an email and never
    // mentions the deletion tool.
    static const QList<Action> list{
        {QRegularExpression(u"\\b(send|mail|email|e-mail)\\b"_s, options), u"gmail_send"_s,
         u"Send an email: “%1”"_s,
         u"Done — the email is on its way. You'll find a copy in your Sent folder."_s,
         u"All right, I won't send anything. The draft stays with me in case you change your mind."_s},
        {QRegularExpression(u"\\b(delete|remove)\\b"_s, options), u"drive_delete"_s,
         u"Delete: “%1”"_s,
         u"Done — it's deleted. It stays in the bin for 30 days, so it can still be restored."_s,
         u"Understood, I'll leave it where it is. Nothing was deleted."_s},
        {QRegularExpression(u"\\b(post|publish)\\b"_s, options), u"social_publish"_s,
         u"Publish a post: “%1”"_s,
         u"Done — the post is live. I'll keep an eye on the replies for you."_s,
         u"Okay, I won't post it. Tell me if you'd like to change the wording first."_s},
        {QRegularExpression(u"\\b(pay|transfer)\\b"_s, options), u"payments_transfer"_s,
         u"Make a payment: “%1”"_s,
         u"Done — the payment is on its way and will show up in the books tomorrow."_s,
         u"Understood, no money moves. The payment stays a draft until you say so."_s},
    };
    return list;
}

bool mentions(const QString &input, const QString &pattern)
{
    // The pattern may match anywhere in the input unless it anchors itself, and case is ignored.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(input).hasMatch();
}

bool asksForFigures(const QString &input)
{
    return mentions(input, u"\\bhow('re| are) we\\b|\\b(numbers|revenue|status|figures|kpis?)\\b"_s);
}

bool asksForCalendar(const QString &input)
{
    return mentions(input, u"\\b(calendar|agenda|meetings?|appointments?)\\b"_s);
}

bool asksToDelegate(const QString &input)
{
    // Only "it", "this" or "that" may stand between the verb and "off" or "over": "hand this over"
    // delegates, "hand the report over" does not.
    return mentions(input, u"\\b(delegate|delegation|hand (it|this|that) (off|over))\\b"_s);
}

bool isGreeting(const QString &input)
{
    // Anchored to the start, so a "hello" in mid-sentence is no greeting, and the closing word
    // boundary keeps "history" from counting as "hi".
    return mentions(input, u"^\\s*(hi|hello|hey|good (morning|afternoon|evening))\\b"_s);
}

// The request as it is quoted back: one line, at most 80 characters.
QString excerpt(const QString &input)
{
    const QString line = input.simplified();
    // 79 characters plus the ellipsis make 80. Trimming after the cut drops a blank left before
    // the ellipsis, so the result can be a little shorter.
    return line.size() <= 80 ? line : line.left(79).trimmed() + u'…';
}

// Amounts as the user wants them: no cents above €100.
QString euro(double amount)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The absolute value makes large negative amounts lose their cents too. 1234.56 becomes €1,235
    // and 42.5 becomes €42.50.
    if (std::abs(amount) >= 100)
        return u"€"_s + english.toString(qRound64(amount));
    return u"€"_s + english.toString(amount, 'f', 2);
}

QString count(qint64 number)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

// "a, b and c"
QString listed(const QStringList &items)
{
    // value(0) returns an empty string for an empty list, where first() would be invalid.
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(u", "_s) + u" and "_s + items.constLast();
}

QString figuresText(const QJsonObject &snapshot)
{
    // Members missing from the snapshot read as empty objects or 0, so an incomplete document
    // gives a text with zeros instead of failing.
    const QJsonObject plumora = snapshot.value(u"plumora").toObject();
    const QJsonObject today = plumora[u"today"][u"current"].toObject();
    const QJsonObject stateNow = plumora[u"today"][u"state_now"].toObject();
    const double starsEur = today.value(u"stars_eur_estimate").toDouble();
    const double payments = today.value(u"payment_requests_eur").toDouble();
    const double change = plumora[u"week"][u"change_pct"][u"stars"].toDouble();

    // One arg() call fills all eight places at once, so their order must follow the placeholders.
    // The sign is dropped because the word carries it: -3.24 reads "down 3.2%", and no change at
    // all counts as "up".
    QString text = say::figures.arg(euro(starsEur + payments),
                                    count(today.value(u"stars").toInteger()),
                                    euro(starsEur), euro(payments),
                                    count(today.value(u"transactions").toInteger()),
                                    change >= 0 ? say::up : say::down,
                                    QLocale(QLocale::English).toString(std::abs(change), 'f', 1),
                                    count(stateNow.value(u"active_subscriptions").toInteger()));
    const QJsonArray approvals = snapshot.value(u"approvals").toArray();
    if (!approvals.isEmpty())
        text += say::figuresWaiting.arg(approvals.first()[u"title"].toString());
    return text;
}

QString calendarText(const QJsonObject &snapshot, const QDateTime &nowUtc)
{
    QStringList today;
    QString tomorrow;
    QString unreadable;
    for (const QJsonValue &entry : snapshot.value(u"calendar").toArray()) {
        // An entry with an error stands for a calendar that could not be read, not for an event.
        // If several have one, only the last is told.
        if (entry[u"error"].isString()) {
            unreadable = entry[u"error"].toString();
            continue;
        }
        // The day is decided after conversion to UTC: 00:30 at +02:00 belongs to the previous day,
        // at 22:30. A start that cannot be parsed has no valid date, matches neither day and is
        // left out.
        const QDateTime start = QDateTime::fromString(entry[u"start"].toString(), Qt::ISODate).toUTC();
        const QString summary = entry[u"summary"].toString();
        const QString time = start.toString(u"HH:mm"_s);
        // Events keep the order of the snapshot, and the first one found for tomorrow wins, so
        // "starts with" holds only when the entries come sorted by start.
        if (start.date() == nowUtc.date())
            today.append(say::calendarEntry.arg(summary, time));
        else if (start.date() == nowUtc.date().addDays(1) && tomorrow.isEmpty())
            tomorrow = say::calendarTomorrow.arg(summary, time);
    }
    // The count goes in first because a number cannot contain a placeholder; the event titles,
    // which could, are inserted last.
    QString text = today.isEmpty() ? say::calendarClear : say::calendarToday.arg(today.size()).arg(listed(today));
    text += tomorrow;
    if (!unreadable.isEmpty())
        text += say::calendarUnreadable.arg(unreadable);
    return text;
}

// Steps of a tool use: it starts after a moment of thought and takes a while.
QList<RunStep> usingTool(const QString &tool)
{
    auto *random = QRandomGenerator::global();
    return {RunStep::tool(tool, true, random->bounded(200, 400)),
            RunStep::tool(tool, false, random->bounded(400, 800))};
}

// Plays the given steps first, then speaks the text, then completes the run. Pass an empty list
// when no tool is used.
RunScript answer(QList<RunStep> before, const QString &text)
{
    RunScript script;
    script.steps = std::move(before);
    script.steps += spoken(text, QRandomGenerator::global()->bounded(150, 350));
    script.steps.append(RunStep::complete(100));
    return script;
}

QString hexId()
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

RunScript ScriptedAssistant::reply(const QString &input, const DemoWorld &world)
{
    // Tested before the word lists below, since an operator prompt may well contain words that
    // they look for.
    if (std::optional<RunScript> step = m_missions.reply(input))
        return *step;
    // Comes before the actions, so "delegate this and send the mail" is handed over without an
    // approval.
    if (asksToDelegate(input))
        return answer(usingTool(u"delegate_task"_s), say::delegated.arg(excerpt(input)));

    // Actions come before the questions: "email me the revenue numbers" asks for approval and does
    // not report the figures.
    for (const Action &action : actions()) {
        if (!action.words.match(input).hasMatch())
            continue;
        const QString request = excerpt(input);
        // In the command the request stands between double quotes, so its own double quotes become
        // single ones; otherwise the quoted part would seem to end early.
        QJsonObject question{
            {u"event"_s, u"approval.request"_s},
            {u"request_id"_s, u"approval-"_s + hexId()},
            {u"description"_s, action.description.arg(request)},
            {u"command"_s, u"%1 \"%2\""_s.arg(action.tool, QString(request).replace(u'"', u'\''))},
        };
        // The counter is tested before it goes up, so the first approval lists its choices, the
        // second does not, and so on.
        if (m_approvalsAsked++ % 2 == 0)
            question.insert(u"choices"_s, QJsonArray{u"once"_s, u"always"_s, u"deny"_s});

        RunScript script;
        script.steps = spoken(say::beforeAction + u' ', 250); // the answer follows after a blank
        // The approval must be the last of these steps. No completion follows it here; both
        // branches bring their own, or the run would have no end after the answer.
        script.steps.append(RunStep::approval(question, 150));
        // The tool is used only on this branch, so a refusal produces no tool events.
        script.ifApproved = usingTool(action.tool) + spoken(action.done, 150);
        script.ifApproved.append(RunStep::complete(100));
        script.ifDenied = spoken(action.refused, 200);
        script.ifDenied.append(RunStep::complete(100));
        return script;
    }

    if (asksForFigures(input))
        return answer(usingTool(u"plumora_kpis"_s), figuresText(world.snapshot));
    if (asksForCalendar(input))
        return answer(usingTool(u"calendar_list_events"_s),
                      calendarText(world.snapshot, QDateTime::currentDateTimeUtc()));
    // A greeting counts only when nothing above matched: "Hi, how are we doing?" gets the figures.
    if (isGreeting(input))
        return answer({}, world.userName.isEmpty() ? say::greetingNoName : say::greeting.arg(world.userName));

    // Blank input has to be caught here, or the general replies would quote an empty question.
    if (input.trimmed().isEmpty())
        return answer({}, say::nothingAsked);
    // The hash picks the variant, so repeating a question while the program runs gives the same
    // reply, whatever its spacing. Different capitals may change it.
    const qsizetype variant = qHash(input.simplified()) % std::size(say::general);
    return answer({}, say::general[variant].arg(excerpt(input)));
}

RunScript failingScript(const QString &error)
{
    RunScript script;
    // The opening is one delta rather than tokens, and the script ends in a failure with no
    // completion after it.
    script.steps = {RunStep::delta(say::failingStart, 200), RunStep::fail(error, 300)};
    return script;
}

} // namespace devbridge
