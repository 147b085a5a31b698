// The computed demo documents: the dashboard snapshot, the run history and the memories.
// They are rebuilt on every request from the current time, so they never go stale.

#include "apitypes.h"
#include "demodata.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Euro value of one Telegram Star as Plumora books it.
constexpr double eurPerStar = 0.013;
// Share of Plumora's daily revenue that arrives as Stars; the rest are payment requests.
constexpr double starsShare = 0.62;

// A stable pseudo-random number in [0, 1) for a day and a purpose (splitmix64).
double dayNoise(const QDate &date, int salt)
{
    // Date and salt are folded into one seed with unsigned arithmetic, which wraps around by
    // definition, so the same pair gives the same number on every request. Callers pass different
    // salts to get figures that do not move together on the same day.
    quint64 x = quint64(date.toJulianDay()) * 0x9E3779B97F4A7C15ull + quint64(salt) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // A double holds 53 bits exactly, so the top 53 are kept; the largest result is (2^53 - 1) /
    // 2^53, just below 1. That is why int(40 * dayNoise(...)) can reach 39 but not 40.
    return double(x >> 11) / double(1ull << 53);
}

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Plumora's revenue of a whole day: a slow wave, some noise and quieter weekends.
double fullDayRevenue(const QDate &date)
{
    // The wave swings 90 either way over about 63 days (2π / 0.1) and the noise adds up to 220, so
    // a weekday lands between 1060 and 1460 euros. The result stays well above zero, which the
    // weekly division in plumoraFigures() relies on.
    double eur = 1150.0 + 90.0 * std::sin(double(date.toJulianDay()) * 0.1) + 220.0 * dayNoise(date, 1);
    // Qt counts from Monday = 1 to Sunday = 7. A Saturday that works out at 1200 euros drops to
    // 936.
    if (date.dayOfWeek() >= 6)
        eur *= 0.78;
    return round2(eur);
}

double fractionOfDayElapsed(const QDateTime &nowUtc)
{
    // The floor of 0.06 covers the first 86.4 minutes of the UTC day, so today's figures stand
    // still until about 01:26 instead of starting at zero. At noon the fraction is 0.5.
    return std::max(0.06, nowUtc.time().msecsSinceStartOfDay() / 86'400'000.0);
}

// The time passed in must be UTC, because its date decides which day counts as unfinished. With a
// full day of 1200 euros, today shows 900 at 18:00; another date returns its whole day.
double revenueSoFar(const QDate &date, const QDateTime &nowUtc)
{
    return date == nowUtc.date() ? round2(fullDayRevenue(date) * fractionOfDayElapsed(nowUtc))
                                 : fullDayRevenue(date);
}

qint64 starsFor(double revenueEur)
{
    // For 900 euros: 900 * 0.62 = 558 euros arrive as Stars, and 558 / 0.013 = 42923.08 gives
    // 42923 Stars.
    return qRound64(revenueEur * starsShare / eurPerStar);
}

// The hour and minute are read as UTC, not as the user's local time.
QString at(const QDate &date, int hour, int minute)
{
    return isoUtc(QDateTime(date, QTime(hour, minute), Qt::UTC));
}

// Mail dates as mail clients show them: "2026-12-14 09:12:33".
QString mailDate(const QDateTime &nowUtc, int minutesAgo)
{
    // The text carries no zone mark although its time is UTC. Counting back in seconds crosses
    // midnight by itself: 95 minutes before 00:30 is 22:55 on the day before.
    return nowUtc.addSecs(-60 * minutesAgo).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString euro(double amount)
{
    // The locale is fixed so that the grouping does not depend on the machine: 1234.56 becomes
    // "€1,235".
    return u"€"_s + QLocale(QLocale::English, QLocale::UnitedStates).toString(qRound64(amount));
}

QJsonObject plumoraFigures(const QDateTime &nowUtc)
{
    const QDate today = nowUtc.date();
    const double revenueToday = revenueSoFar(today, nowUtc);
    const qint64 starsToday = starsFor(revenueToday);

    qint64 monthStars = 0;
    // Finished days count in full and today only as far as it has got. Each day is rounded to
    // whole Stars before it is added, so the month equals the sum of its daily counts; on the 1st
    // it equals today's.
    for (QDate day(today.year(), today.month(), 1); day <= today; day = day.addDays(1))
        monthStars += starsFor(revenueSoFar(day, nowUtc));

    double thisWeek = 0;
    double lastWeek = 0;
    // Today counts as a full day here, so the comparison does not sink every morning and climb
    // until midnight. The windows are today back to 6 days ago, and 7 to 13 days ago; each holds
    // one of every weekday, so the weekend discount weighs equally in both.
    for (int i = 0; i < 7; ++i) {
        thisWeek += fullDayRevenue(today.addDays(-i));
        lastWeek += fullDayRevenue(today.addDays(-i - 7));
    }
    // Multiplying by 1000 and dividing by 10 after rounding leaves a percentage with one decimal:
    // 8400 against 8000 euros gives 5.0.
    const double weekChange = std::round((thisWeek / lastWeek - 1.0) * 1000.0) / 10.0;

    // The euro estimate is worked back from the rounded Star count, so the two agree. At 900 euros
    // of revenue this gives 42923 Stars, 558.00 euros for them, 342.00 euros in payment requests
    // and 243 transactions.
    const QJsonObject current{
        {u"stars"_s, starsToday},
        {u"stars_eur_estimate"_s, round2(starsToday * eurPerStar)},
        {u"payment_requests_eur"_s, round2(revenueToday * (1.0 - starsShare))},
        {u"transactions"_s, qRound64(revenueToday / 3.7)},
    };
    // These counts depend on the date alone and hold still for a whole UTC day. The int() cast
    // cuts off the fraction, so the ranges are 1284 to 1323, 37 to 39 and 412 to 423.
    const QJsonObject stateNow{
        {u"active_subscriptions"_s, 1284 + int(40 * dayNoise(today, 2))},
        {u"active_agencies"_s, 37 + int(3 * dayNoise(today, 3))},
        {u"active_creator_accounts"_s, 412 + int(12 * dayNoise(today, 4))},
    };
    return {
        {u"today"_s, QJsonObject{{u"current"_s, current}, {u"state_now"_s, stateNow}}},
        {u"month"_s, QJsonObject{{u"current"_s, QJsonObject{{u"stars"_s, monthStars},
                                                          {u"stars_eur_estimate"_s, round2(monthStars * eurPerStar)}}}}},
        {u"week"_s, QJsonObject{{u"change_pct"_s, QJsonObject{{u"stars"_s, weekChange}}}}},
    };
}

QJsonArray trend(const QDateTime &nowUtc)
{
    QJsonArray points;
    // Fourteen points, oldest first, ending with today's unfinished figure. They carry no date, so
    // their position is the only sign of the day they belong to.
    for (int i = 13; i >= 0; --i)
        points.append(QJsonObject{{u"eur"_s, revenueSoFar(nowUtc.date().addDays(-i), nowUtc)}});
    return points;
}

QJsonObject mailItem(const QString &from, const QString &subject, const QString &date)
{
    return {{u"from"_s, from}, {u"subject"_s, subject}, {u"date"_s, date}};
}

QJsonArray mail(const QDateTime &nowUtc)
{
    // Nothing sorts the mails afterwards: keep the minutes rising so that the newest stays first.
    // The unread count is a fixed number, independent of how many items are listed.
    const QJsonObject business{
        {u"account"_s, u"dorrin@plumoralabs.com"_s},
        {u"unread"_s, 7},
        {u"items"_s, QJsonArray{
             mailItem(u"Mara Velden <mara@northwind-capital.eu>"_s,
                      u"Re: Q4 numbers before Thursday's call"_s, mailDate(nowUtc, 14)),
             mailItem(u"Stripe <notifications@stripe.com>"_s,
                      u"Payout of €8,412.60 is on its way"_s, mailDate(nowUtc, 52)),
             mailItem(u"Jonas Reiter <jonas@velvetline-agency.de>"_s,
                      u"Onboarding 6 more creators next week"_s, mailDate(nowUtc, 95)),
             mailItem(u"Plumora Support <support@plumora.io>"_s,
                      u"[Ticket #4821] Creator cannot withdraw Stars"_s, mailDate(nowUtc, 180)),
             mailItem(u"Lena Voss <lena@lenavisuals.com>"_s,
                      u"Refund request for double charge"_s, mailDate(nowUtc, 410)),
         }},
    };
    const QJsonObject quessa{
        {u"account"_s, u"hello@quessa.app"_s},
        {u"unread"_s, 3},
        {u"items"_s, QJsonArray{
             mailItem(u"CCBill Merchant Support <merchants@ccbill.example>"_s,
                      u"Monthly statement available"_s, mailDate(nowUtc, 38)),
             mailItem(u"Ruben Achterberg <ruben@tesselmgmt.nl>"_s,
                      u"Three creators want to move over from another platform"_s, mailDate(nowUtc, 130)),
             mailItem(u"Uptime monitor <alerts@status.quessa.app>"_s,
                      u"RESOLVED: api.quessa.app responded slowly (12 min)"_s, mailDate(nowUtc, 300)),
             mailItem(u"Sanne de Wit <sanne@dewit-legal.nl>"_s,
                      u"Updated creator terms — please review clause 7"_s, mailDate(nowUtc, 1220)),
             mailItem(u"<noreply@payouts.quessa.app>"_s,
                      u"Weekly payout batch ready for review (41 creators)"_s, mailDate(nowUtc, 1490)),
         }},
    };
    return {business, quessa};
}

QJsonArray calendar(const QDateTime &nowUtc)
{
    const QDate today = nowUtc.date();
    const QDate tomorrow = today.addDays(1);
    // The hours of today's three events are written out again in the text of briefing(), so a
    // change here needs the same change there.
    return {
        QJsonObject{{u"summary"_s, u"Plumora weekly ops sync"_s}, {u"start"_s, at(today, 9, 30)}},
        QJsonObject{{u"summary"_s, u"Lunch with Mara Velden (Northwind Capital)"_s},
                    {u"start"_s, at(today, 12, 30)},
                    {u"location"_s, u"Café Brecht, Oudegracht 112, Utrecht"_s}},
        QJsonObject{{u"summary"_s, u"Quessa: CCBill chargeback review"_s}, {u"start"_s, at(today, 16, 0)}},
        QJsonObject{{u"summary"_s, u"Investor update call"_s}, {u"start"_s, at(tomorrow, 10, 0)},
                    {u"location"_s, u"Video call"_s}},
        QJsonObject{{u"summary"_s, u"Tessel Management: content planning"_s}, {u"start"_s, at(tomorrow, 14, 0)}},
        // One calendar could not be read: the client must skip entries like this.
        QJsonObject{{u"error"_s, u"calendar of hello@quessa.app: the Google token has expired"_s},
                    {u"account"_s, u"hello@quessa.app"_s}},
    };
}

QJsonObject briefing(const QDateTime &nowUtc, const QJsonObject &plumora)
{
    const QDate today = nowUtc.date();
    const QString yesterdayRevenue = euro(fullDayRevenue(today.addDays(-1)));
    // The figure is taken from the finished document so that text and dashboard show the same one.
    // A renamed key would not fail here: a missing value reads as 0 and the text would say "up
    // 0%".
    const double weekChange = plumora[u"week"][u"change_pct"][u"stars"].toDouble();
    // A change of -3.2 becomes "down 3.2% on", with the sign expressed by the word alone; zero
    // counts as up.
    const QString change = u"%1 %2% on"_s.arg(weekChange >= 0 ? u"up"_s : u"down"_s).arg(std::abs(weekChange));
    // Both values are filled in by one arg() call at the end, which replaces %1 and %2 in a single
    // pass, so the percent sign inside the inserted text is not taken for another marker.
    const QString text =
        u"# Good morning, Dorrin\n\n"
        "**Plumora** made %1 yesterday; Stars are %2 last week. "
        "Six new creators are coming in through Velvetline next week.\n\n"
        "## Today\n"
        "- 09:30 Plumora weekly ops sync\n"
        "- 12:30 lunch with Mara Velden at Café Brecht — she wants the Q4 numbers first\n"
        "- 16:00 CCBill chargeback review for Quessa\n\n"
        "## Waiting for you\n"
        "- Approve the €49.00 refund to Lena Voss (double charge, confirmed in Stripe)\n"
        "- The bank rejected payouts to 3 creator accounts: IBAN mismatch\n\n"
        "## Quessa\n"
        "- 38 new users yesterday, 212 uploads; the API was slow for 12 minutes at night\n"
        "- The calendar of hello@quessa.app needs a fresh Google sign-in\n\n"
        "**The one thing for today:** send Mara the Q4 numbers before lunch."_s
            .arg(yesterdayRevenue, change);
    // The briefing job runs at 07:02; before that, yesterday's briefing is the latest.
    const QDateTime written(today, QTime(7, 2), Qt::UTC);
    // At 06:30 UTC on the 14th the stamp reads 07:02 on the 13th; from 07:02 on it reads the 14th.
    return {{u"modified"_s, isoUtc(written <= nowUtc ? written : written.addDays(-1))}, {u"text"_s, text}};
}

QJsonObject runRecord(const QString &name, const QString &status, const QDateTime &start, int seconds,
                      const QString &error = {})
{
    // The error key is left out when there is no message, so its presence alone marks a run with a
    // reported failure.
    QJsonObject run{{u"name"_s, name}, {u"status"_s, status}, {u"start"_s, isoUtc(start)}, {u"dur"_s, seconds}};
    if (!error.isEmpty())
        run.insert(u"error"_s, error);
    return run;
}

// Hours and minutes are UTC. A null failure text means that the job does not fail, whatever its
// percentage says; the percentage is consulted for earlier days only.
struct RunTemplate {
    const char *name;
    int hour;
    int minute;
    int typicalSeconds;
    const char *failure; // reported on the days this job fails
    int failurePercent;
};

// The position in this table matters: runHistory() numbers the rows from 1 and uses that slot for
// the noise, for spreading today's runs and for choosing today's failures. A job that runs twice a
// day has two rows, and the rows need not be in order of time because the history is sorted at the
// end.
constexpr RunTemplate dailyRuns[] = {
    {"Quessa health check", 6, 15, 21, "api.quessa.app answered 502 three times in a row", 15},
    {"Morning briefing", 8, 0, 74, nullptr, 0},
    {"Plumora revenue sync", 8, 30, 12, "Stripe API returned 429 Too Many Requests", 20},
    {"Inbox triage", 10, 0, 46, "Gmail API: invalid_grant (token expired or revoked)", 30},
    {"Plumora revenue sync", 14, 30, 11, "Stripe API returned 429 Too Many Requests", 20},
    {"Inbox triage", 16, 0, 39, "Gmail API: invalid_grant (token expired or revoked)", 30},
    {"Quessa chargeback monitor", 12, 45, 9, "CCBill DataLink answered 504 Gateway Timeout", 25},
};

} // namespace

QJsonObject stateSnapshot(const QDateTime &now, const QJsonArray &sources)
{
    // The time is converted once and handed to every section, so they agree on the date even when
    // a request arrives around midnight.
    const QDateTime nowUtc = now.toUTC();
    const QJsonObject plumora = plumoraFigures(nowUtc);
    return {
        {u"plumora"_s, plumora},
        {u"trend"_s, trend(nowUtc)},
        {u"mail"_s, mail(nowUtc)},
        {u"calendar"_s, calendar(nowUtc)},
        {u"alerts"_s, QJsonArray{
             QJsonObject{{u"tone"_s, u"bad"_s},
                         {u"text"_s, u"Payouts to 3 Plumora creator accounts were rejected by the bank (IBAN mismatch)."_s}},
             QJsonObject{{u"tone"_s, u"info"_s},
                         {u"text"_s, u"Velvetline Agency is onboarding 6 new creators next week."_s}},
         }},
        {u"briefing"_s, briefing(nowUtc, plumora)},
        {u"approvals"_s, QJsonArray{
             QJsonObject{{u"id"_s, u"approval-1041"_s},
                         {u"title"_s, u"Refund €49.00 to Lena Voss (double charge)"_s},
                         {u"requested_by"_s, u"Finance"_s},
                         {u"created"_s, isoUtc(nowUtc.addSecs(-3 * 3600))}},
         }},
        {u"sources"_s, sources},
    };
}

QJsonArray runHistory(const QDateTime &now, int days)
{
    const QDateTime nowUtc = now.toUTC();
    const QDate today = nowUtc.date();
    const QDateTime midnight(today, QTime(0, 0), Qt::UTC);
    const qint64 secondsToday = midnight.secsTo(nowUtc);

    QJsonArray runs;
    // Today: the jobs whose hour has passed run at their hour; the others are spread over
    // the part of the day that has passed, so that there are always several runs today.
    int slot = 0;
    for (const RunTemplate &job : dailyRuns) {
        ++slot;
        const QDateTime scheduled(today, QTime(job.hour, job.minute), Qt::UTC);
        // A job runs at its hour only once that is more than 300 seconds past, longer than today's
        // runs last, so a finished run never ends in the future. At 09:00 UTC the 10:00 triage is
        // slot 4 and still ahead: 32400 * 4 / 9 = 14400 seconds puts it at 04:00. The divisor is
        // the row count plus 2, which keeps even slot 7 clear of the present.
        const QDateTime start = scheduled.secsTo(nowUtc) > 300
                                    ? scheduled
                                    : midnight.addSecs(secondsToday * slot / qint64(std::size(dailyRuns) + 2));
        // Slots 3 and 6 match. Both rows have a failure text; a row without one in either place
        // would leave fewer failures.
        const bool failed = job.failure && slot % 3 == 0; // two of today's runs have failed
        runs.prepend(runRecord(QString::fromUtf8(job.name), failed ? u"failed"_s : u"completed"_s, start,
                               job.typicalSeconds + int(10 * dayNoise(today, slot)),
                               failed ? QString::fromUtf8(job.failure) : QString()));
    }
    // A conversation run that is still going; it has no duration yet.
    QJsonObject chat = runRecord(u"Chat: draft reply to Mara Velden"_s, u"running"_s,
                                 nowUtc.addSecs(-std::min<qint64>(40, secondsToday)), 0);
    // runRecord() writes a duration in every case, so the 0 passed above has to be taken out
    // again.
    chat.remove(u"dur"_s);
    runs.prepend(chat);

    // Today is one of the days, so 7 adds six earlier ones and 1 skips this loop.
    for (int daysAgo = 1; daysAgo < days; ++daysAgo) {
        const QDate date = today.addDays(-daysAgo);
        slot = 0;
        for (const RunTemplate &job : dailyRuns) {
            ++slot;
            // Salts 11 to 17 keep the failures independent of the durations, which use 1 to 7.
            // With 20 percent, a noise of 0.18 fails and 0.25 does not.
            const bool failed = job.failure && dayNoise(date, 10 + slot) * 100 < job.failurePercent;
            runs.append(runRecord(QString::fromUtf8(job.name), failed ? u"failed"_s : u"completed"_s,
                                  QDateTime(date, QTime(job.hour, job.minute), Qt::UTC),
                                  job.typicalSeconds + int(12 * dayNoise(date, slot)),
                                  failed ? QString::fromUtf8(job.failure) : QString()));
        }
        // Day 5 is Friday. This run stands outside the table, so it takes no slot and shifts no
        // noise.
        if (date.dayOfWeek() == 5) {
            runs.append(runRecord(u"Weekly investor update"_s, u"completed"_s,
                                  QDateTime(date, QTime(17, 0), Qt::UTC), 142));
        }
    }
    // Newest first, within today as well.
    QList<QJsonValue> sorted(runs.begin(), runs.end());
    // Comparing text gives the order of time only as long as isoUtc() writes a single fixed-width
    // UTC form. The comparison must stay strict, as the sort requires; runs with equal starts keep
    // the order in which they were collected.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a[u"start"].toString() > b[u"start"].toString();
    });
    QJsonArray result;
    for (const QJsonValue &run : sorted)
        result.append(run);
    return result;
}

QJsonObject memoryItems(const QDateTime &now)
{
    const QDate today = now.toUTC().date();
    auto item = [](const QString &key, const QString &text) {
        return QJsonObject{{u"key"_s, key}, {u"text"_s, text}};
    };
    // The key holds the UTC date, for example "briefing-2026-12-14", so the three briefing keys
    // move along by a day at midnight UTC.
    auto briefingKey = [&](int daysAgo) {
        return u"briefing-"_s + today.addDays(-daysAgo).toString(Qt::ISODate);
    };
    QJsonArray items{
        item(briefingKey(0), u"Plumora steady, Stars up on the week. Refund to Lena Voss waiting for approval; "
                             "3 payouts rejected (IBAN). Lunch with Mara: bring the Q4 numbers."_s),
        item(briefingKey(1), u"A quiet day on Plumora. Quessa: 41 new users, CCBill statement "
                             "arrived. Inbox triage failed twice: Google token expired."_s),
        item(briefingKey(2), u"Velvetline confirmed 6 new creators. Investor call moved to Thursday 10:00."_s),
        item(u"preferences.dorrin"_s, u"Dorrin wants short answers before 10:00 and full numbers on Fridays. "
                                      "Amounts in euros, no decimals above €100."_s),
        item(u"plumora.pricing"_s, u"Creator tiers: Starter 250 Stars, Pro 900 Stars, Agency 4,000 Stars per month. "
                                   "Plumora keeps 12% of Stars and 8% of payment requests."_s),
        item(u"contacts.mara-velden"_s, u"Mara Velden, partner at Northwind Capital. Invested in Plumora's seed round; "
                                        "likes numbers before opinions."_s),
        item(u"quessa.billing"_s, u"Quessa bills creators' fans through CCBill; payouts every 14 days. "
                                  "Chargebacks above 0.9% trigger a review."_s),
        item(u"finance.vat"_s, u"Plumora Labs files VAT quarterly; the next return is due on the last day of "
                               "the month after the quarter."_s),
        item(u"Briefing format"_s, u"Order of the morning briefing: money first, then approvals, then the calendar "
                                   "and the inbox. Never more than five bullets."_s),
        item(u"daily briefing.sources"_s, u"The morning briefing reads Plumora, Quessa, the Gmail inbox and the calendar; "
                                          "Telegram only when something is flagged."_s),
    };
    // One note per managed creator, as the assistant files them after every agency call:
    // enough of them that the Unfiled list is longer than the view lists.
    const char *const firstNames[] = {"Lena", "Noor", "Sanne", "Mila", "Jade", "Eva", "Tess", "Yara"};
    const char *const agencies[] = {"Velvetline", "Northlight", "Studio Mireille", "Tessel", "Brightwater",
                                    "Kestrel", "Moonrise", "Atelier Roux"};
    const char *const tiers[] = {"Starter", "Pro", "Agency"};
    int n = 0;
    // Eight agencies times eight names give 64 notes on top of the ten above.
    for (const char *agency : agencies) {
        for (const char *firstName : firstNames) {
            ++n;
            const QString name = QString::fromUtf8(firstName) + u' ' + QChar(u'A' + (n * 7) % 26) + u'.';
            // The names repeat for each agency, so the running number is what keeps the keys
            // unique. For n = 1 the note gets the letter H, the Pro tier, 120 + 137 = 257 fans and
            // a check-in 1 + 5 = 6 days ago.
            items.append(item(u"creator."_s + QString::fromUtf8(firstName).toLower() + u'-' + QString::number(n),
                              u"%1 (%2): %3 tier, %4 fans, payouts every 14 days. Prefers contact through the agency; "
                              "last check-in %5 days ago."_s
                                  .arg(name, QString::fromUtf8(agency), QString::fromUtf8(tiers[n % 3]))
                                  .arg(120 + (n * 137) % 2400)
                                  .arg(1 + (n * 5) % 30)));
        }
    }
    return {{u"items"_s, items}};
}

} // namespace devbridge
