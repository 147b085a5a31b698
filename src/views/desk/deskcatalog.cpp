/*
 * Holds the built-in specialists' texts in function-local tables keyed by specialist id, and
 * composes the texts that depend on a name. The id lookups are independent of each other, so a
 * specialist's buttons, about lines and tags are matched only by the same id string appearing in
 * each table. An unknown id yields an empty list, not an error. FocusDesk draws on this for its
 * empty-chat example and for the prefix of typed messages.
 */
#include "deskcatalog.h"

#include <QHash>

namespace kelvo::deskcatalog {

namespace {

// Lets the table be written with plain literals; they are decoded as UTF-8, so non-ASCII
// characters in a label survive as long as the source is saved in that encoding.
QuickAction action(const char *label, const char *detail, const char *request)
{
    return {QString::fromUtf8(label), QString::fromUtf8(detail), QString::fromUtf8(request)};
}

} // namespace

// The order within a list matters: FocusDesk::emptyChatText quotes the first label as its example
// question, so for "financien" it shows "How are we doing?". Put an action first only if its label
// reads well there.
QList<QuickAction> quickActions(const QString &id)
{
    // Built once, on the first call, and constant afterwards. Keys must match the specialist's id
    // exactly, including case. The empty request under "ops-quessa" is deliberate:
    // FocusDesk::quickAction opens the add-source form for it instead of sending a message.
    static const QHash<QString, QList<QuickAction>> table{
        {QStringLiteral("financien"),
         {action("How are we doing?", "revenue today, this month, and comparison",
                 "How are we doing financially? Compare today and this month with previous periods."),
          action("Create weekly report", "revenue and trend, also to Telegram",
                 "Create a weekly report of Plumora revenue and also send it to Telegram."),
          action("Check payouts", "walk through the agencies",
                 "Check whether there are outstanding or unusual payouts in Plumora.")}},
        {QStringLiteral("ops-plumora"),
         {action("Plumora status", "agencies, creators, tickets",
                 "Give me the current status of Plumora: agencies, creators, subscriptions, and anything notable."),
          action("Database health", "errors and slow queries",
                 "Check the health of the Plumora database and report anything notable.")}},
        {QStringLiteral("ops-quessa"), {action("Connect Quessa", "via Sources, read-only", "")}},
        {QStringLiteral("communicatie"),
         {action("Summarize my mail", "urgent first, with a proposal",
                 "Summarize my unread mail across all accounts, urgent first, with a proposal per email."),
          action("Write a reply", "draft for the top email", "Write a draft reply for the most important unread email."),
          action("What's on the calendar?", "today and tomorrow", "What is on my calendar today and tomorrow?")}},
        {QStringLiteral("chief-of-staff"),
         {action("What matters most right now?", "across all businesses",
                 "What is the most important thing to do right now, across all my businesses? Be concrete."),
          action("Plan my day", "ordered with time blocks",
                 "Plan my day: put the most important tasks in a logical order with time blocks.")}},
        {QStringLiteral("ochtendbriefing"),
         {action("Run the briefing now", "fresh status of today",
                 "Create a fresh briefing now following the morning-briefing skill and deliver it in the app."),
          action("Read the latest aloud", "audio in the app", "Read the latest morning briefing aloud.")}},
    };
    // For an id without an entry, value() returns a default-constructed list, and callers have to
    // cope with it being empty.
    return table.value(id);
}

// Needs only the name, as these requests are the same for every user-created specialist. With the
// name "Legal" the second one becomes "[To the Legal specialist] What changed since yesterday in
// your area?".
QList<QuickAction> customActions(const QString &name)
{
    // The prefix is part of the request itself because FocusDesk::quickAction sends a request
    // exactly as it receives it.
    const QString to = addressTo(name);
    return {
        {QStringLiteral("Brief me \u2014 status now"), {},
         to + QStringLiteral("Give me a short status briefing of everything you watch.")},
        {QStringLiteral("What changed since yesterday?"), {},
         to + QStringLiteral("What changed since yesterday in your area?")},
        {QStringLiteral("Propose the top 3 actions"), {},
         to + QStringLiteral("Propose the top 3 actions I should take in your area, with one line of reasoning each.")},
    };
}

// The lines state what a specialist may do, such as read-only access or asking for approval. They
// are display text only and enforce nothing, so keep them in step with the real behaviour.
QStringList aboutLines(const QString &id)
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("financien"),
         {QStringLiteral("Reads revenue and transactions directly from your connected databases \u2014 always read-only."),
          QStringLiteral("Compares today with last week and guards your monthly goal."),
          QStringLiteral("Creates reports and sends them to Telegram on request.")}},
        {QStringLiteral("ops-plumora"),
         {QStringLiteral("Tracks Plumora agencies, creators, subscriptions, and support tickets."),
          QStringLiteral("Monitors database health and reports errors or slow queries."),
          QStringLiteral("Can never change anything: the connection is read-only.")}},
        {QStringLiteral("ops-quessa"),
         {QStringLiteral("Will track Quessa user growth, content, and CCBill status."),
          QStringLiteral("Reports server errors and anything notable in the morning briefing."),
          QStringLiteral("Becomes active as soon as you connect the Quessa database via Sources.")}},
        {QStringLiteral("communicatie"),
         {QStringLiteral("Reads mail across all your Google accounts and prepares draft replies."),
          QStringLiteral("Never sends anything without your approval \u2014 here or via Telegram."),
          QStringLiteral("Keeps track of your calendar and includes appointments in the briefing.")}},
        {QStringLiteral("chief-of-staff"),
         {QStringLiteral("Looks across all your businesses and decides what matters most right now."),
          QStringLiteral("Guards deadlines and flags whatever is blocked."),
          QStringLiteral("Distributes work across the other specialists.")}},
        {QStringLiteral("ochtendbriefing"),
         {QStringLiteral("Creates the briefing every morning at 08:00: numbers, mail, calendar, and focus."),
          QStringLiteral("Delivers text and audio, on Telegram and in the app."),
          QStringLiteral("Laptop closed at 08:00? Then the briefing arrives the moment you open it.")}},
    };
    return table.value(id);
}

// Short marks, one or two for each id in the table. The dash under "ops-quessa" is a tag like the
// others, so that list is not empty, unlike the one for an unknown id.
QStringList cardTags(const QString &id)
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("financien"), {QStringLiteral("PLM"), QStringLiteral("\u20AC")}},
        {QStringLiteral("ops-plumora"), {QStringLiteral("PLM"), QStringLiteral("DB")}},
        {QStringLiteral("ops-quessa"), {QStringLiteral("\u2014")}},
        {QStringLiteral("communicatie"), {QStringLiteral("GM"), QStringLiteral("TG")}},
        {QStringLiteral("ochtendbriefing"), {QStringLiteral("ALL")}},
        {QStringLiteral("chief-of-staff"), {QStringLiteral("ALL")}},
    };
    return table.value(id);
}

// The name goes in unchanged, and the trailing space lets callers append the message directly.
// Changing the wording changes what is sent for both typed messages and customActions.
QString addressTo(const QString &name)
{
    return QStringLiteral("[To the ") + name + QStringLiteral(" specialist] ");
}

} // namespace kelvo::deskcatalog
