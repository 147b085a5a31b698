/*
 * Builds the contents of the desk windows as lists of blocks, maps whose kind entry names the
 * shape and whose other entries hold its data. The entry point chooses a builder by specialist id
 * and window key; the builder reads the desk data and the catalogue and puts its window together
 * from the small block makers at the top. The order of a list is the order of the window. No state
 * is kept between calls, and a combination that is not known gives an empty list.
 */
#include "windowcontents.h"

#include "formatdatetime.h"
#include "formatters.h"
#include "deskcatalog.h"

namespace kelvo::windowcontents {

namespace {

using Block = QVariantMap;
const QString kKind = QStringLiteral("kind");

Block heading(const QString &text)
{
    return {{kKind, QStringLiteral("heading")}, {QStringLiteral("text"), text}};
}

// One row: a symbol or time in the narrow left column, a bold lead and the rest.
Block row(const QString &symbol, const QString &bold, const QString &text, const QString &tone = {})
{
    // The tone is stored even when empty, so each row carries the same set of entries.
    return {{kKind, QStringLiteral("row")},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("bold"), bold},
            {QStringLiteral("text"), text},
            {QStringLiteral("tone"), tone}};
}

Block text(const QString &body, bool muted = false, double size = 13, double lineHeight = 1.4)
{
    // Size and line height travel with the block, so one window can mix them: latestBriefing uses
    // 11 for its delivery line and 12.5 at 1.55 for the body.
    return {{kKind, QStringLiteral("text")},
            {QStringLiteral("text"), body},
            {QStringLiteral("muted"), muted},
            {QStringLiteral("size"), size},
            {QStringLiteral("lineHeight"), lineHeight}};
}

Block cell(const QString &bold, const QString &body = {}, const QString &button = {}, const QString &action = {})
{
    // Button and action stay empty for a cell that only informs, as in whatMatters. quessaOps
    // fills both.
    return {{kKind, QStringLiteral("cell")},
            {QStringLiteral("bold"), bold},
            {QStringLiteral("text"), body},
            {QStringLiteral("button"), button},
            {QStringLiteral("action"), action}};
}

// The caller sets the columns to suit its window: 4 for the finance overview, 1 for the
// ops-plumora status, 2 for the briefing status.
Block tileGrid(const QList<Tile> &tiles, int columns)
{
    QVariantList list;
    for (const Tile &t : tiles) {
        list.append(QVariantMap{{QStringLiteral("label"), t.label},
                                {QStringLiteral("value"), t.value},
                                {QStringLiteral("mark"), t.mark},
                                {QStringLiteral("detail"), t.detail}});
    }
    return {{kKind, QStringLiteral("tiles")}, {QStringLiteral("columns"), columns}, {QStringLiteral("tiles"), list}};
}

Block actionButtons(const QList<QuickAction> &actions)
{
    QVariantList list;
    for (const QuickAction &a : actions) {
        list.append(QVariantMap{{QStringLiteral("label"), a.label},
                                {QStringLiteral("detail"), a.detail},
                                {QStringLiteral("request"), a.request}});
    }
    return {{kKind, QStringLiteral("actions")}, {QStringLiteral("actions"), list}};
}

Block about(const QString &id)
{
    // The blocks function turns away specialists without about lines before a builder runs, so the
    // list is not empty for the callers here.
    QStringList lines;
    for (const QString &line : deskcatalog::aboutLines(id))
        lines.append(QStringLiteral("\u00B7 ") + line);
    return {{kKind, QStringLiteral("about")}, {QStringLiteral("lines"), lines}};
}

Block automationRow(const Automation &a, const QDateTime &now)
{
    // Grows from the schedule alone to "schedule · last time ✓". The tick needs a last run that
    // succeeded; after any other run the time stands without it, and before the first run neither
    // is added.
    QString line = a.schedule;
    if (!a.lastRun.isEmpty()) {
        line += QStringLiteral(" \u00B7 last ") + formatDateTime(a.lastRun, now);
        if (a.lastRunSucceeded())
            line += QStringLiteral(" \u2713");
    }
    // One value drives three entries: a paused automation is not runnable, its switch is off, and
    // the tip names the step the switch would take, Resume.
    const bool enabled = !a.paused();
    return {{kKind, QStringLiteral("automation")},
            {QStringLiteral("id"), a.id},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("line"), line},
            {QStringLiteral("runnable"), enabled},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("switchTip"), enabled ? QStringLiteral("Pause") : QStringLiteral("Resume")}};
}

// Keeps an unknown figure apart from a real zero: no value gives the absent text, a stored 0 gives
// "0".
QString count(std::optional<qint64> value, const QString &absent)
{
    return value ? QString::number(*value) : absent;
}

// Unlike count, this shows a missing figure as 0, so swapping the two changes what the reader is
// told.
QString zero(std::optional<qint64> value)
{
    return QString::number(value.value_or(0));
}

// "HH:MM" of an ISO time, in local time when it carries a zone.
QString clockOf(const QString &iso)
{
    // A time with an offset is converted, so 09:00Z reads 11:00 in a zone two hours ahead, while
    // one without an offset already counts as local. Text that does not parse gives an empty
    // string, which calendar replaces with a dot.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

// A default snapshot stands in for a missing one, which spares the builders a check. Code that
// must tell the two apart has to look at data.snapshot itself, as tiles does for today's revenue.
StateSnapshot snapshotOf(const DeskData &data)
{
    return data.snapshot.value_or(StateSnapshot());
}

QVariantList approvalSection(const DeskData &data)
{
    // The empty result is relied on: whatMatters tests for it, and other windows join it on
    // without effect. The heading must stay the first of the two blocks, because the actions
    // window drops it with mid(1).
    if (!data.approval)
        return {};
    return {heading(QStringLiteral("Awaiting you")),
            Block{{kKind, QStringLiteral("approval")},
                  {QStringLiteral("description"), data.approval->first},
                  {QStringLiteral("always"), data.approval->second}}};
}

QVariantList activityFeed(const DeskData &data)
{
    const StateSnapshot snapshot = snapshotOf(data);
    QVariantList rows;
    if (const auto briefing = snapshot.briefing()) {
        // Line breaks are turned into spaces so that the excerpt reads as one line. The swap is
        // one for one, so it still has at most 70 characters.
        QString excerpt = briefing->displayText().left(70);
        excerpt.replace(u'\n', u' ');
        // Characters 11 to 15 of a stamp in the form YYYY-MM-DDTHH:MM are its HH:MM, taken as
        // written and without the conversion clockOf makes.
        rows.append(row(briefing->modified.mid(11, 5), QStringLiteral("Briefing"),
                        QStringLiteral(" \u2014 ") + excerpt + QStringLiteral("\u2026")));
    }
    const QList<Alert> alerts = snapshot.alerts();
    // With the briefing row this makes five rows at most. The type is spelt out for std::min
    // because 4 is an int and size() is a qsizetype.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, alerts.size()); ++i) {
        const Alert &a = alerts.at(i);
        // Only the tone "bad" is handed on; other tones leave the row in its normal look, and the
        // label alone tells them apart.
        rows.append(row(QStringLiteral("\u25CF"), a.toneLabel(), QStringLiteral(" \u2014 ") + a.text,
                        a.tone == QLatin1String("bad") ? QStringLiteral("bad") : QString()));
    }
    // Added only when there is neither a briefing nor an alert, so the feed has at least one block
    // and no heading above it stands alone.
    if (rows.isEmpty())
        rows.append(text(QStringLiteral("No activity yet today."), true));
    return rows;
}

QVariantList automationRows(const DeskData &data)
{
    QVariantList rows;
    // All rows are formatted against the same data.now, so their times agree with each other.
    for (const Automation &a : data.automations)
        rows.append(automationRow(a, data.now));
    if (rows.isEmpty())
        rows.append(text(QStringLiteral("No automations."), true));
    return rows;
}

QVariantList revenueSources(const DeskData &data)
{
    const StateSnapshot s = snapshotOf(data);
    // Star counts go through zero, so the rows keep their place and read 0 when a figure is
    // missing. A pending approval comes last here, whereas the ops-plumora today window puts it
    // first.
    QVariantList blocks{
        heading(QStringLiteral("Today")),
        row(QStringLiteral("\u2605"), QStringLiteral("Telegram Stars"),
            QStringLiteral(" \u2014 ") + zero(s.starsToday()) + QStringLiteral(" stars \u00B7 ")
                + formatEuro(s.starsEurToday())),
        row(QStringLiteral("\u20AC"), QStringLiteral("Payment requests"),
            QStringLiteral(" \u2014 ") + formatEuro(s.paymentRequestsEurToday())),
        heading(QStringLiteral("This month")),
        row(QStringLiteral("\u03A3"), QStringLiteral("Total"),
            QStringLiteral(" \u2014 ") + formatEuro(s.starsEurMonth()) + QStringLiteral(" \u00B7 ") + zero(s.starsMonth())
                + QStringLiteral(" stars")),
    };
    return blocks + approvalSection(data);
}

QVariantList financeOverview(const Specialist &sp, const DeskData &data)
{
    // The specialist id doubles as the name of the tile set. This builder is reached only for
    // financien, which tiles knows; an unknown name would give an empty grid.
    QVariantList blocks{tileGrid(tiles(sp.id, data), 4)};
    const QList<double> trend = snapshotOf(data).trend();
    // A line needs two points. With fewer, the heading and the sparkline are both left out and the
    // about block follows the tiles directly.
    if (trend.size() >= 2) {
        QVariantList values;
        for (double v : trend)
            values.append(v);
        // The heading counts one day per value, so 14 values are announced as 14 days.
        blocks.append(heading(QStringLiteral("Revenue per day \u00B7 laatste %1 dagen").arg(trend.size())));
        blocks.append(Block{{kKind, QStringLiteral("sparkline")},
                            {QStringLiteral("values"), values},
                            {QStringLiteral("colour"), sp.windowColour()}});
    }
    blocks.append(about(sp.id));
    return blocks;
}

QVariantList systems(const DeskData &data)
{
    QVariantList rows;
    for (const SourceRecord &source : snapshotOf(data).sources()) {
        // The access note follows from the type alone: "db" is read-only, and every other type is
        // after approval.
        const QString access = source.type == QLatin1String("db") ? QStringLiteral("read-only")
                                                                  : QStringLiteral("after approval");
        rows.append(row(source.healthy() ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"), {},
                        source.name + QStringLiteral(" \u2014 ") + access + QStringLiteral(" \u00B7 ")
                            + source.detail.left(40),
                        source.healthy() ? QStringLiteral("good") : QString()));
    }
    // This row and the next are fixed text, not read from the snapshot, so the window has two rows
    // even without a source. If what they describe changes, the wording has to be changed here by
    // hand.
    rows.append(row(QStringLiteral("\u25CF"), QStringLiteral("SQL guard"),
                    QStringLiteral(" \u2014 only SELECT allowed, writes are blocked"), QStringLiteral("good")));
    rows.append(row(QStringLiteral("\u25CF"), QStringLiteral("Telegram"),
                    QStringLiteral(" \u2014 approvals & briefing on your phone"), QStringLiteral("good")));
    return rows;
}

QVariantList quessaOps(const Specialist &sp, const DeskData &data)
{
    QVariantList blocks;
    if (!snapshotOf(data).secondBusinessConnected()) {
        blocks.append(cell(QStringLiteral("Quessa is not connected yet"),
                           QStringLiteral("Add the Quessa database via Sources \u2014 ") + data.assistantName
                               + QStringLiteral(" creates a secure read-only role itself and gets to work right away."),
                           QStringLiteral("+ Add source"), QStringLiteral("addSource")));
    }
    blocks.append(about(sp.id));
    blocks.append(heading(QStringLiteral("Once connected you will see here")));
    const QString none = QStringLiteral("\u2014");
    blocks.append(tileGrid({{QStringLiteral("Users"), none, {}, QStringLiteral("growth per day")},
                            {QStringLiteral("Content"), none, {}, QStringLiteral("posts & uploads")},
                            {QStringLiteral("CCBill"), none, {}, QStringLiteral("revenue status")},
                            {QStringLiteral("Server"), none, {}, QStringLiteral("errors & uptime")}},
                           4));
    return blocks;
}

QVariantList mailroom(const Specialist &sp, const DeskData &data)
{
    QVariantList blocks;
    const QList<MailAccount> accounts = snapshotOf(data).mail();
    // The number in the heading is the account's own unread count, not the number of rows, so it
    // can say 12 unread above the four mails listed.
    for (const MailAccount &account : accounts) {
        blocks.append(heading(account.account + QStringLiteral(" \u00B7 ") + QString::number(account.unread)
                              + QStringLiteral(" unread")));
        for (qsizetype i = 0; i < std::min<qsizetype>(4, account.items.size()); ++i) {
            const MailItem &m = account.items.at(i);
            blocks.append(row(QStringLiteral("\u2709"), m.displayFrom().left(24),
                              QStringLiteral(" \u2014 ") + m.subject.left(48)));
        }
        // An account without mails says so under its own heading. Without any account the loop
        // does not run, and the single line below takes its place.
        if (account.items.isEmpty())
            blocks.append(text(QStringLiteral("Nothing new."), true));
    }
    if (accounts.isEmpty())
        blocks.append(text(QStringLiteral("No mail accounts connected yet."), true));
    blocks.append(about(sp.id));
    return blocks;
}

QVariantList calendar(const DeskData &data)
{
    QVariantList rows;
    const QList<CalendarEntry> entries = snapshotOf(data).calendar();
    // Shows the first five entries in the order of the snapshot; there is no sorting or filtering
    // by time here.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, entries.size()); ++i) {
        const CalendarEntry &e = entries.at(i);
        const QString clock = clockOf(e.start);
        // A start time that cannot be read gets a dot, so the entry is still listed and its left
        // column is not blank.
        rows.append(row(clock.isEmpty() ? QStringLiteral("\u00B7") : clock, {},
                        e.location.isEmpty() ? e.summary : e.summary + QStringLiteral(" \u2014 ") + e.location));
    }
    if (rows.isEmpty())
        rows.append(text(QStringLiteral("Your calendar is empty \u2014 nothing is holding you back."), true));
    return rows;
}

QVariantList team(const Specialist &sp, const DeskData &data)
{
    QVariantList rows;
    for (const Specialist &member : data.roster) {
        // Dim members are left out as on the team canvas, but here there is no limit of six, and
        // the chief gets a row like the others.
        if (member.dim)
            continue;
        // Being busy decides symbol, wording and tone together, so the three cannot contradict
        // each other.
        const bool working = data.busy.contains(member.id);
        rows.append(row(working ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"), member.name,
                        working ? QStringLiteral(" \u2014 working now") : QStringLiteral(" \u2014 ready"),
                        working ? QStringLiteral("good") : QString()));
    }
    rows.append(about(sp.id));
    return rows;
}

QVariantList whatMatters(const Specialist &sp, const DeskData &data)
{
    QVariantList blocks = approvalSection(data);
    // This test has to come before the Signals heading is added, since after that the list is
    // never empty and the line for no approval would not appear.
    if (blocks.isEmpty())
        blocks.append(cell({}, QStringLiteral("Nothing awaits your approval \u2014 clear runway.")));
    blocks.append(heading(QStringLiteral("Signals")));
    blocks += activityFeed(data);
    blocks.append(heading(QStringLiteral("Quick actions")));
    blocks.append(actionButtons(deskcatalog::quickActions(sp.id)));
    return blocks;
}

QVariantList latestBriefing(const DeskData &data)
{
    const auto briefing = snapshotOf(data).briefing();
    if (!briefing)
        return {text(QStringLiteral("No briefing yet today \u2014 run it via the action on the right."), true)};
    // The body is the whole text with its line breaks, unlike the shortened excerpt in
    // activityFeed.
    return {text(QStringLiteral("delivered ") + formatDateTime(briefing->modified, data.now), true, 11),
            text(briefing->displayText(), false, 12.5, 1.55)};
}

} // namespace

// The first match wins when several automations qualify. Without a match the briefing tiles show
// OFF and a dash for the next run, and the actions window leaves out the automation row.
std::optional<Automation> briefingJob(const QList<Automation> &automations)
{
    for (const Automation &a : automations) {
        if (a.isBriefingJob())
            return a;
    }
    return std::nullopt;
}

// A set is named by a specialist id, and an unknown name gives an empty list. Within a tile the
// values are label, value, mark and detail, in that order.
QList<Tile> tiles(const QString &set, const DeskData &data)
{
    const StateSnapshot s = snapshotOf(data);
    const QString none = QStringLiteral("\u2014");
    if (set == QLatin1String("financien")) {
        // Without a snapshot the tile shows a dash, so an amount that is not known yet is not read
        // as a day without revenue.
        const QString revenue = data.snapshot ? formatEuro(s.revenueToday()) : none;
        // Transactions go through zero and read 0 when missing, while subscriptions go through
        // count and show the dash.
        return {
            {QStringLiteral("Revenue today"), revenue, formatChange(s.starsWeekChangePct()),
             zero(s.starsToday()) + QStringLiteral(" stars")},
            {QStringLiteral("This month"), formatEuro(s.starsEurMonth()), {}, zero(s.starsMonth()) + QStringLiteral(" stars")},
            {QStringLiteral("Transactions"), zero(s.transactionsToday()), {}, QStringLiteral("today")},
            {QStringLiteral("Subscriptions"), count(s.activeSubscriptions(), none), {}, QStringLiteral("active")},
        };
    }
    if (set == QLatin1String("ops-plumora")) {
        return {
            {QStringLiteral("Agencies"), count(s.activeAgencies(), none), {}, QStringLiteral("active")},
            {QStringLiteral("Creators"), count(s.activeCreatorAccounts(), none), {}, QStringLiteral("accounts")},
            {QStringLiteral("Stars today"), zero(s.starsToday()), {}, {}},
            {QStringLiteral("Alerts"), QString::number(s.alerts().size()), {}, QStringLiteral("today")},
        };
    }
    if (set == QLatin1String("ochtendbriefing")) {
        const auto job = briefingJob(data.automations);
        const auto briefing = s.briefing();
        // HH:MM ends at the sixteenth character, so a shorter stamp gives the dash instead of a
        // cut-off time.
        const QString latest = briefing && briefing->modified.size() >= 16 ? briefing->modified.mid(11, 5) : none;
        const QString next = job && !job->nextRun.isEmpty() ? formatDateTime(job->nextRun, data.now) : none;
        // The time comes from the briefing and the tick from the job's last run, so a time can
        // stand without a tick. OFF covers both a paused job and no job at all.
        return {
            {QStringLiteral("Latest"), latest, job && job->lastRunSucceeded() ? QStringLiteral("\u2713") : QString(), {}},
            {QStringLiteral("Next"), next, {}, {}},
            {QStringLiteral("Channels"), QStringLiteral("2"), {}, QStringLiteral("Telegram + app")},
            {QStringLiteral("Status"), job && !job->paused() ? QStringLiteral("ON") : QStringLiteral("OFF"), {}, {}},
        };
    }
    return {};
}

QVariantList blocks(const Specialist &sp, const QString &key, const DeskData &data)
{
    const QString &id = sp.id;
    const QList<QuickAction> actions = deskcatalog::quickActions(id);
    // Custom specialists and those without about lines get the general mission and activity
    // windows, and the return at the end of this branch keeps them away from the ids below. A new
    // specialist with windows of its own therefore needs about lines in the catalogue as well as a
    // branch here.
    if (sp.custom || deskcatalog::aboutLines(id).isEmpty()) {
        if (key == QLatin1String("mission"))
            return {text(sp.desc), heading(QStringLiteral("Quick actions")),
                    actionButtons(deskcatalog::customActions(sp.name))};
        if (key == QLatin1String("activity"))
            return approvalSection(data) + activityFeed(data);
        return {};
    }
    if (id == QLatin1String("financien")) {
        if (key == QLatin1String("overview"))
            return financeOverview(sp, data);
        if (key == QLatin1String("revenue"))
            return revenueSources(data);
        // Single blocks are wrapped in a list so that + joins lists; automationRows already
        // returns one.
        if (key == QLatin1String("work"))
            return QVariantList{heading(QStringLiteral("Automations"))} + automationRows(data)
                   + QVariantList{heading(QStringLiteral("Quick actions")), actionButtons(actions)};
    } else if (id == QLatin1String("ops-plumora")) {
        if (key == QLatin1String("status"))
            return {tileGrid(tiles(id, data), 1), about(id)};
        if (key == QLatin1String("systems"))
            return systems(data);
        // Without a pending approval the first part is empty and the window starts at the Activity
        // heading.
        if (key == QLatin1String("today"))
            return approvalSection(data) + QVariantList{heading(QStringLiteral("Activity"))} + activityFeed(data)
                   + QVariantList{heading(QStringLiteral("Quick actions")), actionButtons(actions)};
    } else if (id == QLatin1String("ops-quessa")) {
        if (key == QLatin1String("ops"))
            return quessaOps(sp, data);
    } else if (id == QLatin1String("communicatie")) {
        if (key == QLatin1String("mailroom"))
            return mailroom(sp, data);
        if (key == QLatin1String("calendar"))
            return calendar(data);
        if (key == QLatin1String("actions")) {
            QVariantList blocks;
            if (data.approval)
                blocks = approvalSection(data).mid(1); // the cell alone: the window is titled already
            return blocks + QVariantList{actionButtons(actions)};
        }
    } else if (id == QLatin1String("chief-of-staff")) {
        if (key == QLatin1String("team"))
            return team(sp, data);
        if (key == QLatin1String("matters"))
            return whatMatters(sp, data);
    } else if (id == QLatin1String("ochtendbriefing")) {
        if (key == QLatin1String("briefing"))
            return latestBriefing(data);
        if (key == QLatin1String("status"))
            return {tileGrid(tiles(id, data), 2), about(id)};
        if (key == QLatin1String("actions")) {
            QVariantList blocks;
            // The briefing job's row leads the window when there is one; otherwise only the
            // buttons remain.
            if (const auto job = briefingJob(data.automations))
                blocks.append(automationRow(*job, data.now));
            return blocks + QVariantList{actionButtons(actions)};
        }
    }
    // A known id with an unknown key also ends here, because its branch finds no match and falls
    // through. A window added to the desk stays empty until its key is handled above.
    return {};
}

} // namespace kelvo::windowcontents
