// The first contents of the stored collections, and the fixed documents (model list,
// operator role templates).

#include "demodata.h"

#include "apitypes.h"
#include "demomissions.h"

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Mission timestamps are local wall-clock time without a zone, as the client writes them.
QString localStamp(const QDateTime &time)
{
    // The result depends on the time zone of the machine: 14:00 UTC is written as 15:00 where
    // local time is one hour ahead. Use isoUtc() instead for fields that must name an exact
    // moment, as the mission's "created" does.
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// A fresh Bridge has not seen the onboarding yet, and nobody has chosen a mode.
QJsonObject appConfig()
{
    // No key is written for the mode, so a reader finds it missing rather than empty. This object
    // is only a starting point: PUT /appconfig replaces the whole document, not single members.
    return {{u"userName"_s, u"Dorrin"_s},
            {u"assistantName"_s, u"Kelvo"_s},
            {u"onboarded"_s, false},
            {u"company"_s, u"Plumora Labs"_s}};
}

QJsonArray sources(const QDateTime &now)
{
    // Both kinds of source carry the same keys, and a field that does not apply holds an empty
    // string instead of being left out. The database has its user name in the URL and leaves the
    // header fields empty. The "added" dates are counted back from the moment of seeding, so a
    // fresh store shows sources that are 41 and 9 days old.
    return {
        QJsonObject{{u"type"_s, u"api"_s},
                    {u"id"_s, u"plumora-crm"_s},
                    {u"name"_s, u"Plumora CRM"_s},
                    {u"business"_s, u"plumora"_s},
                    {u"base_url"_s, u"https://crm.plumora.io/api/v2"_s},
                    {u"header_name"_s, u"X-Api-Key"_s},
                    {u"header_value"_s, u"crm-demo-7f3a91c2"_s},
                    {u"account"_s, QString()},
                    {u"status"_s, u"ok"_s},
                    {u"detail"_s, u"OK — 1,284 rows readable"_s},
                    {u"added"_s, isoUtc(now.addDays(-41))}},
        QJsonObject{{u"type"_s, u"db"_s},
                    {u"id"_s, u"quessa-db"_s},
                    {u"name"_s, u"Quessa database"_s},
                    {u"business"_s, u"quessa"_s},
                    {u"base_url"_s, u"postgresql://kelvo_ro@db.quessa.app:5432/quessa"_s},
                    {u"header_name"_s, QString()},
                    {u"header_value"_s, QString()},
                    {u"account"_s, QString()},
                    {u"status"_s, u"ok"_s},
                    {u"detail"_s, u"OK — 18 tables readable with the read-only role kelvo_ro"_s},
                    {u"added"_s, isoUtc(now.addDays(-9))}},
    };
}

// next_run and last_run are derived from the schedule when answering, so only a run
// started by hand stores its own last_run.
QJsonArray automations()
{
    auto automation = [](const QString &id, const QString &name, const QString &schedule, bool enabled,
                         const QString &lastStatus) {
        return QJsonObject{{u"id"_s, id},
                           {u"name"_s, name},
                           {u"schedule"_s, schedule},
                           {u"enabled"_s, enabled},
                           {u"last_status"_s, lastStatus}};
    };
    // The names are the same strings that runHistory() gives its runs, in the dailyRuns table and
    // the Friday entry, so a rename here needs one there too. The last status is kept apart from
    // the enabled flag: a switched-off automation still has one.
    return {
        automation(u"morning-briefing"_s, u"Morning briefing"_s, u"0 8 * * *"_s, true, u"ok"_s),
        automation(u"plumora-revenue-sync"_s, u"Plumora revenue sync"_s, u"30 8,14 * * *"_s, true, u"ok"_s),
        automation(u"inbox-triage"_s, u"Inbox triage"_s, u"0 10,16 * * 1-5"_s, true, u"error"_s),
        automation(u"quessa-health-check"_s, u"Quessa health check"_s, u"15 6 * * *"_s, false, u"ok"_s),
        automation(u"weekly-investor-update"_s, u"Weekly investor update"_s, u"0 17 * * 5"_s, true, u"ok"_s),
        automation(u"quessa-chargeback-monitor"_s, u"Quessa chargeback monitor"_s, u"45 */3 * * *"_s, true, u"ok"_s),
    };
}

QJsonArray catalog()
{
    auto entry = [](const QString &name, const QString &description, bool installed, const QStringList &needs,
                    const QString &auth = {}) {
        // These four keys are present in every entry. An entry that needs nothing passes an empty
        // list and gets an empty array, so a reader can go through "needs" without testing for it
        // first.
        QJsonObject object{{u"name"_s, name},
                           {u"description"_s, description},
                           {u"installed"_s, installed},
                           {u"needs"_s, QJsonArray::fromStringList(needs)}};
        // The auth key appears only when a method is given. In this list that is the entry with
        // "oauth", which in turn names no keys to fill in.
        if (!auth.isEmpty())
            object.insert(u"auth"_s, auth);
        return object;
    };
    // The needs lists hold the names of the settings, not their values; no credential belongs in
    // this table.
    return {
        entry(u"stripe"_s, u"Payments, payouts, refunds and subscriptions"_s, true, {u"STRIPE_API_KEY"_s}),
        entry(u"notion"_s, u"Pages, databases and meeting notes"_s, false, {}, u"oauth"_s),
        entry(u"linear"_s, u"Issues, cycles and roadmaps"_s, false, {u"LINEAR_API_KEY"_s}),
        entry(u"gmail"_s, u"Read, label and draft mail"_s, true, {u"GOOGLE_CLIENT_ID"_s, u"GOOGLE_CLIENT_SECRET"_s}),
        entry(u"slack"_s, u"Channels, messages and reminders"_s, false, {u"SLACK_BOT_TOKEN"_s}),
        entry(u"github"_s, u"Repositories, pull requests and issues"_s, true, {u"GITHUB_TOKEN"_s}),
        entry(u"figma"_s, u"Design files, comments and exports"_s, false, {u"FIGMA_ACCESS_TOKEN"_s}),
        entry(u"hugging_face"_s, u"Models, datasets and inference endpoints"_s, false, {u"HF_TOKEN"_s}),
        entry(u"cloudflare"_s, u"DNS, workers and analytics"_s, false,
              {u"CLOUDFLARE_API_TOKEN"_s, u"CLOUDFLARE_ACCOUNT_ID"_s}),
        entry(u"todoist"_s, u"Tasks, projects and due dates"_s, false, {u"TODOIST_API_TOKEN"_s}),
        entry(u"sentry"_s, u"Errors and performance of your apps"_s, true, {u"SENTRY_AUTH_TOKEN"_s}),
        entry(u"airtable"_s, u"Bases, tables and records"_s, false, {u"AIRTABLE_API_KEY"_s}),
    };
}

QJsonArray goals()
{
    // The paused goal has a null count of used turns, which is not the same as 0: the key is there
    // but no number is known. Code that shows progress has to handle both forms, 14 of 40 for the
    // first goal and no count out of 25 for the second.
    return {
        QJsonObject{{u"goal"_s, u"Grow Plumora to 450 active creator accounts before the end of the quarter"_s},
                    {u"status"_s, u"active"_s},
                    {u"turns_used"_s, 14},
                    {u"max_turns"_s, 40}},
        QJsonObject{{u"goal"_s, u"Bring Quessa's chargeback rate under 0.6%"_s},
                    {u"status"_s, u"paused"_s},
                    {u"turns_used"_s, QJsonValue::Null},
                    {u"max_turns"_s, 25}},
    };
}

QJsonArray rules()
{
    // Rules are bare strings, unlike the objects in the neighbouring collections. They have no id,
    // so the text itself is all that tells two of them apart. The asterisks are stored as written;
    // nothing here expands them.
    return QJsonArray::fromStringList({u"git status"_s, u"ls *"_s, u"cat *.md"_s, u"grep -rn *"_s,
                                       u"psql -c SELECT *"_s, u"python3 scripts/revenue_report.py *"_s});
}

QJsonArray specialists()
{
    // A palette is a pair of colour strings, and the key is left out altogether where there is
    // none. Because the last entry depends on its position, inserting or moving a specialist
    // before it changes its colour. Its description also contains a line break, so the text is not
    // bound to a single line.
    return {
        QJsonObject{{u"id"_s, u"agency-scout"_s},
                    {u"name"_s, u"Agency Scout"_s},
                    {u"desc"_s, u"Finds creator management agencies that fit Plumora, scores them and drafts "
                                "the first message."_s},
                    {u"palette"_s, QJsonArray{u"#F2C57C"_s, u"#3A2608"_s}}},
        QJsonObject{{u"id"_s, u"chargeback-watch"_s},
                    {u"name"_s, u"Chargeback Watch"_s},
                    {u"desc"_s, u"Follows Quessa's CCBill chargebacks every day and explains each spike."_s},
                    {u"palette"_s, QJsonArray{u"#F28BA8"_s, u"#3B0D1B"_s}}},
        // Without a palette: its orb takes the hue of its place in the list.
        QJsonObject{{u"id"_s, u"creator-churn"_s},
                    {u"name"_s, u"Creator Churn"_s},
                    {u"desc"_s, u"Spots Plumora creators whose subscribers are leaving and says whom to call "
                                "first.\nChecks every evening."_s}},
    };
}

QJsonObject role(const QString &task, const QString &output, const QDateTime &started, int seconds)
{
    // The seconds are added to the moment itself and the sum is then converted to local time.
    // Across a change to or from summer time, the two stamps can therefore differ by more or less
    // than the duration.
    return {{u"status"_s, u"done"_s},
            {u"task"_s, task},
            {u"output"_s, output},
            {u"started"_s, localStamp(started)},
            {u"ended"_s, localStamp(started.addSecs(seconds))}};
}

QJsonObject logEntry(const QDateTime &time, const QString &who, const QString &text)
{
    return {{u"t"_s, localStamp(time)}, {u"who"_s, who}, {u"text"_s, text}};
}

// One mission that ran to the end two days ago, so the board has something to show.
QJsonObject finishedMission(const QDateTime &now)
{
    // Every time in this mission is an offset from this start, 51 hours before the seeding, so the
    // whole mission lies in the past and its steps keep their distances.
    const QDateTime start = now.addDays(-2).addSecs(-3 * 3600);
    const QString title = u"Agency referral programme for Plumora"_s;
    const QString brief = u"Design a referral programme that gets our current Plumora agencies to bring in "
                          "new creators. Reward tiers in Stars, clear rules, and a launch email to the agencies."_s;
    // The four task texts are constants because each appears twice, in the plan and in the role
    // that carried it out. Editing them here keeps the two places identical.
    const QString researcherTask = u"Collect how many creators each active agency brought in over the last 90 days "
                                   "and what comparable platforms pay for referrals."_s;
    const QString strategistTask = u"Propose reward tiers and rules that pay for themselves within two months."_s;
    const QString builderTask = u"Write the programme (tiers, rules, timeline) and the launch email."_s;
    const QString reviewerTask = u"Check that the tiers add up and the email is ready to send."_s;
    // This text is used for the builder's output, for the end of the reviewer's output and for the
    // mission's own deliverable, and its length goes into the log. The strategist's output below
    // converts the rewards at the dashboard's rate for a Star: 1,500 * 0.013 = 19.50 euros and
    // 2,500 * 0.013 = 32.50 euros. A change to the tiers or the rate has to be carried over there
    // by hand. "{agency}" is part of the email text and is not filled in.
    const QString deliverable =
        u"# Plumora Agency Referral Programme\n\n"
        "## Reward tiers\n"
        "| New creators in a quarter | Reward per creator | Bonus |\n"
        "|---|---|---|\n"
        "| 1–4 | 1,500 Stars | — |\n"
        "| 5–9 | 2,000 Stars | 5,000 Stars at 5 |\n"
        "| 10+ | 2,500 Stars | Agency tier free for a quarter |\n\n"
        "## Rules\n"
        "- A creator counts once they have 20 paying subscribers within 60 days.\n"
        "- Rewards are paid with the next monthly payout.\n"
        "- Creators who left Plumora in the last 6 months do not count.\n\n"
        "## Launch email\n"
        "Subject: Bring a creator, earn Stars\n\n"
        "Hi {agency},\n\n"
        "You have helped Plumora grow from day one. From the 1st of next month every creator you bring in "
        "earns your agency up to 2,500 Stars, and ten in a quarter unlock the Agency tier for free. "
        "The details are in the attached one-pager.\n\n"
        "Dorrin"_s;
    // Roles and log tell the same story with separate numbers, so change them together. Researcher
    // and strategist both start at second 40 and take 212 and 168 seconds, which puts their "done"
    // lines at 252 and 208. The builder follows at 260, after the slower of the two, and ends at
    // 260 + 305 = 565; the reviewer runs from 570 to 711. The log must stay in order of time,
    // since nothing sorts it here. The error key is present but null for a mission that succeeded.
    return {
        {u"id"_s, u"m-demo-referral"_s},
        {u"created"_s, isoUtc(start)},
        {u"title"_s, title},
        {u"brief"_s, brief},
        {u"business"_s, u"Plumora"_s},
        {u"status"_s, u"done"_s},
        {u"phase"_s, u"done"_s},
        {u"plan"_s, QJsonObject{{u"title"_s, title},
                                {u"summary"_s, u"Base the tiers on the agencies' real referral numbers, then write "
                                               "the programme and a launch email."_s},
                                {u"deliverable"_s, u"markdown document"_s},
                                {u"researcher"_s, researcherTask},
                                {u"strategist"_s, strategistTask},
                                {u"builder"_s, builderTask},
                                {u"reviewer"_s, reviewerTask}}},
        {u"roles"_s, QJsonObject{
             {u"researcher"_s, role(researcherTask,
                                    u"- 37 active agencies brought in 118 creators in 90 days; the top 5 brought 61.\n"
                                    "- A referred creator reaches 20 subscribers after 23 days on average.\n"
                                    "- Comparable platforms pay €15–€40 per referred creator."_s,
                                    start.addSecs(40), 212)},
             {u"strategist"_s, role(strategistTask,
                                    u"Pay per qualified creator, not per sign-up. 1,500–2,500 Stars (€19.50–€32.50) "
                                    "is paid back by a creator's fees within seven weeks."_s,
                                    start.addSecs(40), 168)},
             {u"builder"_s, role(builderTask, deliverable, start.addSecs(260), 305)},
             {u"reviewer"_s, role(reviewerTask,
                                  u"- Fixed the bonus threshold in the table.\n\n## Final deliverable\n"_s + deliverable,
                                  start.addSecs(570), 141)},
         }},
        {u"log"_s, QJsonArray{
             logEntry(start, u"orchestrator"_s, u"planning"_s),
             logEntry(start.addSecs(38), u"orchestrator"_s,
                      u"plan: Base the tiers on the agencies' real referral numbers, then write the programme and a "
                      "launch email."_s),
             logEntry(start.addSecs(40), u"researcher"_s, u"started"_s),
             logEntry(start.addSecs(40), u"strategist"_s, u"started"_s),
             logEntry(start.addSecs(208), u"strategist"_s, u"done · 142 chars"_s),
             logEntry(start.addSecs(252), u"researcher"_s, u"done · 221 chars"_s),
             logEntry(start.addSecs(260), u"builder"_s, u"started"_s),
             logEntry(start.addSecs(565), u"builder"_s, u"done · %1 chars"_s.arg(deliverable.size())),
             logEntry(start.addSecs(570), u"reviewer"_s, u"started"_s),
             logEntry(start.addSecs(711), u"reviewer"_s, u"done · %1 chars"_s.arg(deliverable.size() + 58)),
             logEntry(start.addSecs(712), u"orchestrator"_s, u"closing the mission"_s),
             logEntry(start.addSecs(745), u"orchestrator"_s, u"delivered"_s),
         }},
        {u"deliverable"_s, deliverable},
        {u"summary"_s, u"The referral programme pays agencies 1,500 to 2,500 Stars per creator who reaches 20 "
                       "paying subscribers, with a free Agency tier for ten in a quarter. At today's numbers it "
                       "pays for itself within seven weeks. Send the launch email to the 37 active agencies and "
                       "start counting on the 1st."_s},
        {u"error"_s, QJsonValue::Null},
    };
}

QJsonObject textDocument(const QString &name, const QString &text)
{
    // The kind is what follows the last dot, in capitals: "agencies.csv" gives "CSV". A name
    // without a dot would give the whole name, so seeded names need an extension. The size is
    // counted in UTF-8 bytes, not characters: a dash such as "—" counts as 3 although it is one
    // character of the string.
    return {{u"name"_s, name},
            {u"kind"_s, name.section(u'.', -1).toUpper()},
            {u"size"_s, text.toUtf8().size()},
            {u"text"_s, text}};
}

// Seeded binary documents have a size but no bytes: they only need to be listed.
QJsonObject binaryDocument(const QString &name, int size)
{
    // There is no text key at all, which sets such a document apart from a text document that
    // happens to be empty.
    return {{u"name"_s, name}, {u"kind"_s, name.section(u'.', -1).toUpper()}, {u"size"_s, size}};
}

// A handbook long enough that its preview is cut.
QString onboardingHandbook()
{
    QString text = u"CREATOR ONBOARDING HANDBOOK\n===========================\n\n"_s;
    const char *const steps[] = {
        "Verify the creator's identity and age with the ID check; keep only the result, never the scan.",
        "Agree on the tier (Starter, Pro or Agency) and note it in the creator's memory.",
        "Collect the IBAN and check that the account holder's name matches the contract.",
        "Set the payout schedule to every 14 days; new creators are held for 30 days.",
        "Introduce the agency contact and the support lead by mail, in one thread.",
        "Book a check-in call after two weeks and again after the first payout.",
    };
    int section = 0;
    // The length is tested between sections only, so the text always ends with a complete one and
    // runs somewhat past 6000. With these steps that takes twelve sections and a little under
    // 6,300 characters. Shorter steps simply lead to more sections.
    while (text.size() < 6000) {
        ++section;
        // One arg() call replaces both occurrences of %1, so the third section is headed "3. Week
        // 3".
        text += u"%1. Week %1\n"_s.arg(section);
        for (const char *step : steps)
            text += u"   - "_s + QString::fromUtf8(step) + u'\n';
        text += u'\n';
    }
    return text;
}

QJsonArray documents()
{
    // Some facts are repeated elsewhere as plain text and have to be kept in step by hand. The
    // tiers of 250, 900 and 4,000 Stars and the shares of 12% and 8% are also in the pricing note
    // of memoryItems(), and the 14-day schedule and 30-day hold of the JSON document are also in
    // the handbook. That JSON is stored as text and is not parsed here.
    return {
        textDocument(u"Plumora pricing 2026.md"_s,
                     u"# Plumora pricing 2026\n\n"
                     "| Tier | Stars per month | For |\n|---|---|---|\n"
                     "| Starter | 250 | new creators |\n| Pro | 900 | creators with 100+ fans |\n"
                     "| Agency | 4,000 | agencies with up to 25 creators |\n\n"
                     "Plumora keeps 12% of Stars and 8% of payment requests.\n"_s),
        textDocument(u"Board update #4.md"_s,
                     u"# Board update #4\n\n"
                     "- Revenue up 9% quarter on quarter, driven by agencies.\n"
                     "- Quessa reached 12,400 users; chargebacks at 0.8%.\n"
                     "- Hiring: one support lead for Plumora in January.\n"_s),
        textDocument(u"agencies.csv"_s,
                     u"agency,city,creators,joined\n"
                     "Velvetline Agency,Berlin,14,2025-03-02\n"
                     "Northlight Talent,Amsterdam,9,2025-06-18\n"
                     "Studio Mireille,Antwerp,6,2025-09-01\n"
                     "Tessel Management,Utrecht,11,2025-01-20\n"_s),
        textDocument(u"Creator onboarding handbook.txt"_s, onboardingHandbook()),
        textDocument(u"payout-rules.json"_s,
                     u"{\n  \"schedule_days\": 14,\n  \"minimum_eur\": 50,\n  \"hold_new_creators_days\": 30,\n"
                     "  \"reject_when\": [\"iban_invalid\", \"name_mismatch\", \"chargeback_open\"]\n}\n"_s),
        binaryDocument(u"Investor deck Q3.pdf"_s, 2'483'112),
        binaryDocument(u"Quessa brand book.png"_s, 843'221),
    };
}

} // namespace

// The app configuration comes back as an object and every other collection as an array, so the
// caller has to know which form to expect. Only the sources and the missions use the time passed
// in; the other seeds are the same whenever they are made.
QJsonValue demoSeed(Collection collection, const QDateTime &now)
{
    // There is no default branch, so compilers that check switches over enums can warn when a new
    // collection has no seed.
    switch (collection) {
    case Collection::AppConfig: return appConfig();
    case Collection::Sources: return sources(now);
    case Collection::Automations: return automations();
    case Collection::Catalog: return catalog();
    case Collection::Goals: return goals();
    case Collection::Rules: return rules();
    case Collection::Specialists: return specialists();
    // The braces give the local array its own scope. Without them the case label that follows
    // would jump past its initialisation, which C++ does not allow.
    case Collection::Missions: {
        // The referral programme stays first, where the Bridge's own tests look for it.
        QJsonArray missions{finishedMission(now)};
        // The missions are appended one by one because appending the array as a whole would nest
        // it as a single element. Both sources get the same time, so their ages are counted from
        // one moment.
        for (const QJsonValue &mission : demoMissions(now))
            missions.append(mission);
        return missions;
    }
    case Collection::Documents: return documents();
    }
    // Every case above returns. The macro promises the compiler that this point is not reached, so
    // arriving here with an unhandled value is undefined behaviour, not an empty result: add the
    // case together with the enum value.
    Q_UNREACHABLE();
}

QJsonObject coreModels()
{
    // The models sit in a "data" array inside an object marked as a list, and each has nothing but
    // an id. GET /core/v1/models sends this document as it is.
    return {{u"object"_s, u"list"_s},
            {u"data"_s, QJsonArray{QJsonObject{{u"id"_s, u"kelvo-core"_s}},
                                   QJsonObject{{u"id"_s, u"kelvo-core-fast"_s}}}}};
}

QJsonObject operatorRoleTemplates()
{
    // The names in double braces are left in the text as markers; nothing here fills them in. They
    // show how work is handed on: the builder gets the research and strategy notes, the reviewer
    // gets those and the draft, and the closing summary gets the reviewed result. The plan asks
    // for the same field names that the plan of finishedMission() has, with null for a researcher
    // or strategist left out. The reviewer's heading "## Final deliverable" also appears in that
    // mission's reviewer output, so a change to either wording affects both places.
    return {
        {u"orchestrator-plan"_s,
         u"You are the orchestrator of {{assistant}}'s operator team, working for {{user}} on {{business}}. "
         "Today is {{date}}.\n\n"
         "Brief from {{user}}:\n{{brief}}\n\n{{context}}\n\n"
         "Plan the mission for four specialists: a researcher who gathers facts, a strategist who chooses the "
         "approach, a builder who writes the deliverable and a reviewer who checks it. Leave the researcher or "
         "the strategist out (null) when the brief does not need them.\n\n"
         "Answer with one JSON object and nothing else:\n"
         "{\"title\": \"short mission title\", \"summary\": \"one sentence on the approach\", "
         "\"deliverable\": \"kind of deliverable, for example markdown document\", "
         "\"researcher\": \"task or null\", \"strategist\": \"task or null\", "
         "\"builder\": \"task\", \"reviewer\": \"what to check\"}"_s},
        {u"researcher"_s,
         u"You are the researcher of {{assistant}}'s operator team, working for {{user}} on {{business}}. "
         "Today is {{date}}.\n\n"
         "Mission brief:\n{{brief}}\n\n"
         "Your task: {{task}}\n\n"
         "Gather the facts, figures and examples the builder will need, from the connected sources, the "
         "documents and the web. Say where every fact comes from and mark what you could not verify; never "
         "invent numbers. Answer in Markdown with short sections and bullet points, without an introduction."_s},
        {u"strategist"_s,
         u"You are the strategist of {{assistant}}'s operator team, working for {{user}} on {{business}}. "
         "Today is {{date}}.\n\n"
         "Mission brief:\n{{brief}}\n\n"
         "Your task: {{task}}\n\n"
         "Choose the angle and the structure of the deliverable and state how {{user}} will know it succeeded. "
         "Start from the brand book of {{business}} where there is one. Name the main risk and the first three "
         "concrete steps. Markdown, at most one page, nothing generic."_s},
        {u"builder"_s,
         u"You are the builder of {{assistant}}'s operator team, working for {{user}} on {{business}}. "
         "Today is {{date}}.\n\n"
         "Mission brief:\n{{brief}}\n\n"
         "Your task: {{task}}\n"
         "Deliverable: {{deliverable}}\n\n"
         "Research notes:\n{{research}}\n\n"
         "Strategy notes:\n{{strategy}}\n\n"
         "Write the complete deliverable, ready to use: no placeholders, no \"to be added\", no remarks about "
         "yourself. Use the notes where they help and leave out what does not serve the brief."_s},
        {u"reviewer"_s,
         u"You are the reviewer of {{assistant}}'s operator team, working for {{user}} on {{business}}. "
         "Today is {{date}}.\n\n"
         "Mission brief:\n{{brief}}\n\n"
         "Your task: {{task}}\n\n"
         "Research notes:\n{{research}}\n\n"
         "Strategy notes:\n{{strategy}}\n\n"
         "Draft from the builder:\n{{build}}\n\n"
         "Check the draft against the brief: is it complete, are the figures right, does the tone fit "
         "{{business}}? Fix what is weak yourself instead of only pointing at it. First list at most five "
         "changes as bullet points, then write the line \"## Final deliverable\" and below it the complete "
         "final version."_s},
        {u"orchestrator-deliver"_s,
         u"You are the orchestrator of {{assistant}}'s operator team. The mission \"{{title}}\" for {{user}} "
         "on {{business}} is finished. Today is {{date}}.\n\n"
         "{{note}}\n\n"
         "Final deliverable after review:\n{{review}}\n\n"
         "Write the closing summary for {{user}}: three to five sentences on what was delivered, the key "
         "numbers or decisions in it, and what {{user}} should do next. Plain text, no headings."_s},
    };
}

} // namespace devbridge
