// What the windows of a specialist show, block by block, from a small snapshot.
#include "roster.h"
#include "windowcontents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kelvo;
using namespace windowcontents;

namespace {

// The id has to be a built-in one, because the result of the search is dereferenced at once. The
// two calls to builtins() must also give the same list, as begin and end are taken from separate
// calls.
Specialist builtin(const QString &id)
{
    return *std::find_if(Roster::builtins().begin(), Roster::builtins().end(),
                         [&id](const Specialist &s) { return s.id == id; });
}

// Malformed JSON gives a null document and so an empty object: a typo in a fixture shows up as
// missing values in the assertions, not as a parse error.
StateSnapshot snapshotFrom(const char *json)
{
    return StateSnapshot(QJsonDocument::fromJson(json).object());
}

// Enabled is optional here because a job may carry no such value, and that case is tested apart
// from true and false. The id is derived from the name: "Morning BRIEFING" becomes
// "morning-briefing".
Automation automation(const char *name, std::optional<bool> enabled, const char *lastStatus = "",
                      const char *nextRun = "", const char *lastRun = "")
{
    Automation a;
    a.id = QString::fromLatin1(name).toLower().replace(u' ', u'-');
    a.name = QString::fromLatin1(name);
    a.schedule = QStringLiteral("0 8 * * *");
    a.enabled = enabled;
    a.lastStatus = QString::fromLatin1(lastStatus);
    a.nextRun = QString::fromLatin1(nextRun);
    a.lastRun = QString::fromLatin1(lastRun);
    return a;
}

// The blocks of one kind, in order.
QVariantList ofKind(const QVariantList &blocks, const char *kind)
{
    QVariantList out;
    for (const QVariant &b : blocks) {
        // A block without a "kind" compares as an empty string and is skipped, so the helpers
        // built on this one ignore blocks they don't know.
        if (b.toMap().value("kind").toString() == QLatin1String(kind))
            out.append(b);
    }
    return out;
}

// Headings are collected over the whole window, so the order of this list is the order of its
// sections.
QStringList headings(const QVariantList &blocks)
{
    QStringList out;
    for (const QVariant &b : ofKind(blocks, "heading"))
        out.append(b.toMap().value("text").toString());
    return out;
}

// Each row as the user reads it: symbol, then bold lead and text.
QStringList rows(const QVariantList &blocks)
{
    QStringList out;
    for (const QVariant &b : ofKind(blocks, "row")) {
        const QVariantMap m = b.toMap();
        // Nothing is put between the bold lead and the text, so a dash in an expected row comes
        // from the block itself. Rows of kind "automation" are not included; the tests for those
        // read the maps directly.
        out.append(m.value("symbol").toString() + u'|' + m.value("bold").toString() + m.value("text").toString());
    }
    return out;
}

// Only blocks of kind "text" count. Text inside a cell, a row or a tile is left out, which lets a
// test assert the exact list of plain paragraphs.
QStringList texts(const QVariantList &blocks)
{
    QStringList out;
    for (const QVariant &b : ofKind(blocks, "text"))
        out.append(b.toMap().value("text").toString());
    return out;
}

// Two in the afternoon UTC, held as local time. For offsets from UTC-12 to UTC+9 the local date
// stays 15 December, the date used by the fixtures.
const QDateTime kNow = QDateTime(QDate(2026, 12, 15), QTime(14, 0), Qt::UTC).toLocalTime();

} // namespace

class TestWindowContents : public QObject {
    Q_OBJECT

private slots:
    // Without a snapshot money shows "—", counts 0 or "—" as the tiles say.
    // The fixtures write "#" as \u0023: moc cannot read it inside a raw string.
    void tilesWithoutSnapshot_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<Tile>>("expected");
        const QString none = QStringLiteral("\u2014");
        QTest::newRow("financien") << "financien"
                                   << QList<Tile>{{"Revenue today", none, "", "0 stars"},
                                                  {"This month", none, "", "0 stars"},
                                                  {"Transactions", "0", "", "today"},
                                                  {"Subscriptions", none, "", "active"}};
        QTest::newRow("ops-plumora") << "ops-plumora"
                                     << QList<Tile>{{"Agencies", none, "", "active"},
                                                    {"Creators", none, "", "accounts"},
                                                    {"Stars today", "0", "", ""},
                                                    {"Alerts", "0", "", "today"}};
        // Two tiles don't depend on the snapshot: the channel count is 2 even with no data, and
        // the status is OFF because the empty automation list holds no briefing job.
        QTest::newRow("ochtendbriefing") << "ochtendbriefing"
                                         << QList<Tile>{{"Latest", none, "", ""},
                                                        {"Next", none, "", ""},
                                                        {"Channels", "2", "", "Telegram + app"},
                                                        {"Status", "OFF", "", ""}};
    }
    void tilesWithoutSnapshot()
    {
        QFETCH(QString, set);
        QFETCH(QList<Tile>, expected);
        // A default DeskData has neither a snapshot nor automations, so each tile has to fall back
        // on its own. The whole list is compared, which pins the order and the captions as well as
        // the values.
        QCOMPARE(tiles(set, DeskData{}), expected);
    }

    void financeTilesFromSnapshot()
    {
        DeskData d;
        // The month lacks payment requests and a percentage on purpose, so one fixture covers both
        // the full and the partial case. The active subscriptions sit under state_now, apart from
        // the day's totals.
        d.snapshot = snapshotFrom(R"({"plumora": {
            "today": {"current": {"stars": 5120, "stars_eur_estimate": 66.56, "payment_requests_eur": 412.3,
                                  "transactions": 88},
                      "state_now": {"active_subscriptions": 1290}},
            "month": {"current": {"stars": 70000, "stars_eur_estimate": 910}},
            "week": {"change_pct": {"stars": 4.2}}}})");
        const QList<Tile> t = tiles(QStringLiteral("financien"), d);
        // Revenue is the stars estimate plus the payment requests, in whole euros: 66.56 + 412.3 =
        // 478.86, shown as 479. The arrow takes its 4.2% from the week's change in stars, the only
        // change the fixture holds.
        QCOMPARE(t.at(0), (Tile{"Revenue today", "\u20AC479", "\u25B2 4.2%", "5120 stars"}));
        // An absent payment amount adds nothing, so 910 stays 910 rather than turning into a dash.
        // The week's change is not repeated on this tile.
        QCOMPARE(t.at(1), (Tile{"This month", "\u20AC910", "", "70000 stars"}));
        QCOMPARE(t.at(2).value, QStringLiteral("88"));
        QCOMPARE(t.at(3).value, QStringLiteral("1290"));
    }

    // The briefing job is the first automation named like one; its state drives three tiles.
    void briefingTiles_data()
    {
        QTest::addColumn<QList<Automation>>("automations");
        QTest::addColumn<QString>("latestMark");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("status");
        // A job that is enabled and ran well still leaves the status at OFF when its name does not
        // mention a briefing.
        QTest::newRow("no job at all") << QList<Automation>{automation("Inbox triage", true, "ok")} << "" << "\u2014"
                                       << "OFF";
        // The match ignores case and looks inside the name: "Inbox triage" is passed over although
        // it comes first, and "Morning BRIEFING" is taken. Its ok status gives the check mark and
        // its next run gives 16:30.
        QTest::newRow("job on, last run ok")
            << QList<Automation>{automation("Inbox triage", false), automation("Morning BRIEFING", true, "ok", "2026-12-15T16:30:00")}
            << "\u2713" << "16:30" << "ON";
        // Only a successful last run earns the check mark; an error leaves the mark empty rather
        // than showing another sign.
        QTest::newRow("job paused, failed, no next run")
            << QList<Automation>{automation("Daily briefing", false, "error")} << "" << "\u2014" << "OFF";
        // A missing enabled value must not be read as false, or a job that never stated it would
        // be shown as switched off.
        QTest::newRow("enabled absent counts as on") << QList<Automation>{automation("briefing", std::nullopt)} << ""
                                                     << "\u2014" << "ON";
    }
    void briefingTiles()
    {
        QFETCH(QList<Automation>, automations);
        QFETCH(QString, latestMark);
        QFETCH(QString, next);
        QFETCH(QString, status);
        DeskData d;
        d.automations = automations;
        d.now = kNow;
        // The same snapshot serves every row, so the differences between rows come from the
        // automations alone.
        d.snapshot = snapshotFrom(R"({"briefing": {"modified": "2026-12-15T07:02:00Z", "text": "\u0023 Hi"}})");
        const QList<Tile> t = tiles(QStringLiteral("ochtendbriefing"), d);
        // The time of the latest briefing comes from the snapshot's "modified" value and not from
        // the job, so it is there even in the row without a briefing job.
        QCOMPARE(t.at(0).value, QStringLiteral("07:02"));
        QCOMPARE(t.at(0).mark, latestMark);
        QCOMPARE(t.at(1).value, next);
        QCOMPARE(t.at(3).value, status);
    }

    void financeChartNeedsTwoPoints_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("chart");
        QTest::newRow("no trend") << QByteArray("{}") << false;
        // One point is the boundary case: a line needs two ends, so a single day gives neither a
        // chart nor its heading.
        QTest::newRow("one point") << QByteArray(R"({"trend": [{"eur": 12}]})") << false;
        QTest::newRow("two points") << QByteArray(R"({"trend": [{"eur": 12}, {"eur": 14}]})") << true;
    }
    void financeChartNeedsTwoPoints()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, chart);
        DeskData d;
        d.snapshot = snapshotFrom(json.constData());
        const QVariantList b = blocks(builtin("financien"), QStringLiteral("overview"), d);
        QCOMPARE(ofKind(b, "sparkline").size(), chart ? 1 : 0);
        // The heading states how many days were supplied, here 2, and it has to vanish together
        // with the chart; otherwise an empty section would remain.
        QCOMPARE(headings(b), chart ? QStringList{"Revenue per day \u00B7 laatste 2 dagen"} : QStringList{});
        // The tiles and the description don't depend on the trend: both are expected in each of
        // the three rows.
        QCOMPARE(ofKind(b, "tiles").size(), 1);
        QCOMPARE(ofKind(b, "about").size(), 1);
    }

    void revenueSourcesAndApproval()
    {
        DeskData d;
        QVariantList b = blocks(builtin("financien"), QStringLiteral("revenue"), d);
        // With no data the sources are still listed. Stars fall back to 0 and money to a dash, so
        // an unknown amount can't be mistaken for a true zero.
        QCOMPARE(rows(b), (QStringList{"\u2605|Telegram Stars \u2014 0 stars \u00B7 \u2014",
                                       "\u20AC|Payment requests \u2014 \u2014",
                                       "\u03A3|Total \u2014 \u2014 \u00B7 0 stars"}));
        // Both section headings are present, yet only three rows exist in total, so the month's
        // section adds no row of its own.
        QCOMPARE(headings(b), (QStringList{"Today", "This month"}));
        QVERIFY(ofKind(b, "approval").isEmpty());

        // The first part of the pair is the question shown to the user; the second is passed on to
        // the cell as "always".
        d.approval = std::pair{QStringLiteral("Refund \u20AC49"), true};
        b = blocks(builtin("financien"), QStringLiteral("revenue"), d);
        // In this window the approval section comes last, after the figures; in the Chief of
        // Staff's "matters" window it comes first.
        QCOMPARE(headings(b).last(), QStringLiteral("Awaiting you"));
        const QVariantMap cell = ofKind(b, "approval").first().toMap();
        QCOMPARE(cell.value("description").toString(), QStringLiteral("Refund \u20AC49"));
        QCOMPARE(cell.value("always").toBool(), true);
    }

    void activityFeed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("texts");
        // The placeholder line appears only when neither a briefing nor an alert exists; the other
        // row expects no plain text at all.
        QTest::newRow("nothing") << QByteArray("{}") << QStringList{} << QStringList{"No activity yet today."};
        // The signs for headings, bold and code are removed and the line break becomes a space.
        // What stood before "Good" is a space too, hence the double space in the result. The limit
        // of 70 counts that leading space, ends at the "f" of "for", and is followed by an
        // ellipsis. Alert C has no tone and is treated as Info; E is the fifth alert and is
        // dropped.
        QTest::newRow("briefing cut at 70, markup gone, then four alerts of five")
            << QByteArray(R"({"briefing": {"modified": "2026-12-15T07:02:00Z",
                   "text": "\u0023 Good morning\n**Plumora** made `1,204` yesterday and the refund is waiting for you today."},
                 "alerts": [{"tone": "bad", "text": "A"}, {"tone": "info", "text": "B"}, {"text": "C"},
                            {"tone": "bad", "text": "D"}, {"tone": "bad", "text": "E"}]})")
            << QStringList{"07:02|Briefing \u2014  Good morning Plumora made 1,204 yesterday and the refund is waiting f\u2026",
                           "\u25CF|Attention \u2014 A", "\u25CF|Info \u2014 B", "\u25CF|Info \u2014 C",
                           "\u25CF|Attention \u2014 D"}
            << QStringList{};
    }
    void activityFeed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, texts);
        DeskData d;
        d.snapshot = snapshotFrom(json.constData());
        // A user-created specialist built by hand is enough: blocks() takes the specialist itself,
        // and the roster in the data stays empty.
        Specialist scout{"agency-scout", "Agency Scout", 150, std::nullopt, "Finds agencies.", false, true};
        const QVariantList b = blocks(scout, QStringLiteral("activity"), d);
        // The fetched columns are local variables named rows and texts, which hide the helper
        // functions; the leading :: reaches the helpers again.
        QCOMPARE(::rows(b), rows);
        QCOMPARE(::texts(b), texts);
        const QVariantList r = ofKind(b, "row");
        // The row without activity has nothing to index. In the other one, index 0 is the
        // briefing, index 1 is alert A and index 2 is alert B.
        if (r.size() > 1) {
            QCOMPARE(r.at(1).toMap().value("tone").toString(), QStringLiteral("bad"));
            // Only a bad alert carries a tone into the block. "info" is not copied through; it
            // leaves the tone empty.
            QCOMPARE(r.at(2).toMap().value("tone").toString(), QString());
        }
    }

    void customMission()
    {
        Specialist scout{"agency-scout", "Agency Scout", 150, std::nullopt, "Finds agencies.\nScores them.", false, true};
        const QVariantList b = blocks(scout, QStringLiteral("mission"), DeskData{});
        // The mission shows the description in full, line break included, unlike the team card,
        // which cuts it to its first sentence.
        QCOMPARE(texts(b), QStringList{"Finds agencies.\nScores them."});
        // The buttons are not blocks of their own: one block of kind "actions" holds them as a
        // nested list.
        const QVariantList actions = ofKind(b, "actions").first().toMap().value("actions").toList();
        QCOMPARE(actions.size(), 3);
        // A request names its addressee in square brackets in front of the question, filled in
        // with the specialist's name, so changing that name changes the text that is sent.
        QCOMPARE(actions.at(0).toMap().value("request").toString(),
                 QStringLiteral("[To the Agency Scout specialist] Give me a short status briefing of everything you watch."));
        QCOMPARE(actions.at(2).toMap().value("label").toString(), QStringLiteral("Propose the top 3 actions"));
    }

    void mailroom()
    {
        DeskData d;
        QVariantList b = blocks(builtin("communicatie"), QStringLiteral("mailroom"), d);
        QCOMPARE(texts(b), QStringList{"No mail accounts connected yet."});

        // The first account has five messages and overlong texts, the second has an empty list and
        // no unread value. Together they cover the limit on rows, both cuts and both fallbacks.
        d.snapshot = snapshotFrom(R"({"mail": [
            {"account": "dorrin@plumoralabs.com", "unread": 7, "items": [
                {"from": "Mara Velden-Oosterhuis-Smit <mara@northwind-capital.eu>",
                 "subject": "Re: Q4 numbers before Thursday call and the board pack draft, too"},
                {"from": "stripe@stripe.com", "subject": "Payout"},
                {"from": "c", "subject": "3"}, {"from": "d", "subject": "4"}, {"from": "e", "subject": "5"}]},
            {"account": "hello@quessa.app", "items": []}]})");
        b = blocks(builtin("communicatie"), QStringLiteral("mailroom"), d);
        // A missing unread value counts as 0. Only the first two headings are compared, so later
        // sections of the window may change without breaking this line.
        QCOMPARE(headings(b).mid(0, 2),
                 (QStringList{"dorrin@plumoralabs.com \u00B7 7 unread", "hello@quessa.app \u00B7 0 unread"}));
        const QStringList r = rows(b);
        // At most four messages are shown for an account: of the five supplied, the last is left
        // out, and the empty account adds no row.
        QCOMPARE(r.size(), 4);
        // The sender is cut to 24 characters and the subject to 48, both without an ellipsis, so
        // each can end in the middle of a word.
        QCOMPARE(r.at(0), QStringLiteral("\u2709|Mara Velden-Oosterhuis-S \u2014 Re: Q4 numbers before Thursday call and the boar"));
        QCOMPARE(r.at(1), QStringLiteral("\u2709|stripe@stripe.com \u2014 Payout"));
        // This single line stands under the empty account. The first account has messages and must
        // not produce one.
        QCOMPARE(texts(b), QStringList{"Nothing new."});
        QCOMPARE(ofKind(b, "about").size(), 1);
    }

    void calendar()
    {
        DeskData d;
        QCOMPARE(texts(blocks(builtin("communicatie"), QStringLiteral("calendar"), d)),
                 QStringList{"Your calendar is empty \u2014 nothing is holding you back."});
        // Eight entries cover the filters: one carries an error and is dropped even though it has
        // a summary, one has no summary and is dropped too. Six usable entries remain, one more
        // than the window shows.
        d.snapshot = snapshotFrom(R"({"calendar": [
            {"error": "token expired", "summary": "hidden"},
            {"summary": "Ops sync", "start": "2026-12-15T09:30:00"},
            {"summary": "Lunch", "start": "2026-12-15T12:30:00", "location": "Caf\u00e9 Brecht"},
            {"summary": "All day"},
            {"start": "2026-12-15T13:00:00"},
            {"summary": "4", "start": "2026-12-15T14:00:00"}, {"summary": "5", "start": "2026-12-15T15:00:00"},
            {"summary": "6", "start": "2026-12-15T16:00:00"}]})");
        // The start time takes the place of the symbol, and a dot stands in when there is none. A
        // location is added after a dash only when given. The sixth usable entry, at 16:00, does
        // not fit.
        QCOMPARE(rows(blocks(builtin("communicatie"), QStringLiteral("calendar"), d)),
                 (QStringList{"09:30|Ops sync", "12:30|Lunch \u2014 Caf\u00e9 Brecht", "\u00B7|All day", "14:00|4",
                              "15:00|5"}));
    }

    void systems()
    {
        DeskData d;
        // The two sources differ in type and status at once, so each row shows one value of both
        // mappings.
        d.snapshot = snapshotFrom(R"({"sources": [
            {"id": "crm", "name": "CRM", "type": "api", "status": "ok", "detail": "OK"},
            {"id": "qdb", "name": "Quessa database", "type": "db", "status": "error",
             "detail": "connection refused by db.quessa.app:5432 after 3 tries"}]})");
        // Type "api" reads as "after approval" and "db" as "read-only"; the circle is filled for
        // ok and hollow for error. The long detail is cut to 40 characters, which drops "after 3
        // tries". The last two rows don't come from the snapshot but are added after the sources.
        QCOMPARE(rows(blocks(builtin("ops-plumora"), QStringLiteral("systems"), d)),
                 (QStringList{"\u25CF|CRM \u2014 after approval \u00B7 OK",
                              "\u25CB|Quessa database \u2014 read-only \u00B7 connection refused by db.quessa.app:5432",
                              "\u25CF|SQL guard \u2014 only SELECT allowed, writes are blocked",
                              "\u25CF|Telegram \u2014 approvals & briefing on your phone"}));
    }

    void quessaAsksForItsSource_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("asks");
        // An empty byte array means that no snapshot is set at all, which is a different state
        // from a snapshot without sources.
        QTest::newRow("no snapshot") << QByteArray() << true;
        // A source for another business must not count: the question is whether one belongs to
        // quessa, not whether the list is empty.
        QTest::newRow("only plumora") << QByteArray(R"({"sources": [{"id": "crm", "business": "plumora"}]})") << true;
        QTest::newRow("quessa connected") << QByteArray(R"({"sources": [{"id": "qdb", "business": "quessa"}]})") << false;
    }
    void quessaAsksForItsSource()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, asks);
        DeskData d;
        d.assistantName = QStringLiteral("Vera");
        // Leaves the snapshot unset for the first row. Parsing the empty bytes would instead give
        // a snapshot that exists but holds nothing.
        if (!json.isEmpty())
            d.snapshot = snapshotFrom(json.constData());
        const QVariantList b = blocks(builtin("ops-quessa"), QStringLiteral("ops"), d);
        const QVariantList cells = ofKind(b, "cell");
        QCOMPARE(cells.size(), asks ? 1 : 0);
        if (asks) {
            const QVariantMap cell = cells.first().toMap();
            QCOMPARE(cell.value("bold").toString(), QStringLiteral("Quessa is not connected yet"));
            // The assistant's name is woven into the sentence, so the test sets a name of its own
            // to see that it is used.
            QVERIFY(cell.value("text").toString().contains(QStringLiteral("\u2014 Vera creates a secure read-only role")));
            QCOMPARE(cell.value("button").toString(), QStringLiteral("+ Add source"));
        }
        // The four preview tiles are checked in each row, so they have to show dashes even once a
        // source is connected.
        const QVariantList preview = ofKind(b, "tiles").first().toMap().value("tiles").toList();
        QCOMPARE(preview.size(), 4);
        for (const QVariant &t : preview)
            QCOMPARE(t.toMap().value("value").toString(), QStringLiteral("\u2014"));
    }

    void chiefOfStaffTeamAndRunway()
    {
        DeskData d;
        d.roster = Roster::builtins();
        // Busy specialists are listed by id, while the rows show display names; "communicatie" is
        // the one that appears as Communications.
        d.busy = {QStringLiteral("communicatie")};
        const QStringList team = rows(blocks(builtin("chief-of-staff"), QStringLiteral("team"), d));
        QCOMPARE(team.size(), 6); // the four announced areas are left out
        QCOMPARE(team.at(0), QStringLiteral("\u25CB|Finance \u2014 ready"));
        // Rows follow the roster, which puts Communications at index 3. Being busy changes both
        // the circle, from hollow to filled, and the words after the dash.
        QCOMPARE(team.at(3), QStringLiteral("\u25CF|Communications \u2014 working now"));

        // Without an approval a reassuring cell takes its place, and the "Awaiting you" heading is
        // left out rather than shown above nothing.
        QVariantList matters = blocks(builtin("chief-of-staff"), QStringLiteral("matters"), d);
        QCOMPARE(ofKind(matters, "cell").first().toMap().value("text").toString(),
                 QStringLiteral("Nothing awaits your approval \u2014 clear runway."));
        QCOMPARE(headings(matters), (QStringList{"Signals", "Quick actions"}));
        d.approval = std::pair{QStringLiteral("Send it?"), false};
        matters = blocks(builtin("chief-of-staff"), QStringLiteral("matters"), d);
        // The cell and the approval exclude each other: once something waits, the message about a
        // clear runway has to go, or the window would contradict itself.
        QVERIFY(ofKind(matters, "cell").isEmpty());
        QCOMPARE(headings(matters).first(), QStringLiteral("Awaiting you"));
    }

    void automationRows()
    {
        DeskData d;
        d.now = kNow;
        QVariantList b = blocks(builtin("financien"), QStringLiteral("work"), d);
        QCOMPARE(texts(b), QStringList{"No automations."});

        // Three cases in one list: on and succeeded, paused and failed, and on but not yet run.
        // The names have nothing to do with finance, and the finance window is still expected to
        // list all three.
        d.automations = {automation("Revenue sync", true, "ok", "", "2026-12-15T08:30:00"),
                         automation("Health check", false, "error", "", "2026-12-15T06:15:00"),
                         automation("New one", true)};
        b = blocks(builtin("financien"), QStringLiteral("work"), d);
        const QVariantList rowsOf = ofKind(b, "automation");
        QCOMPARE(rowsOf.size(), 3);
        const QVariantMap sync = rowsOf.at(0).toMap();
        // The line is built from the schedule, then the time of the last run, then a check mark
        // only for ok. A failed run, as in the second job, shows its time without any mark.
        QCOMPARE(sync.value("line").toString(), QStringLiteral("0 8 * * * \u00B7 last 08:30 \u2713"));
        QCOMPARE(sync.value("runnable").toBool(), true);
        QCOMPARE(sync.value("switchTip").toString(), QStringLiteral("Pause"));
        const QVariantMap paused = rowsOf.at(1).toMap();
        QCOMPARE(paused.value("line").toString(), QStringLiteral("0 8 * * * \u00B7 last 06:15"));
        // A paused job can't be started by hand from its row, and its switch offers the opposite
        // of its present state: Resume here, Pause for a job that is on.
        QCOMPARE(paused.value("runnable").toBool(), false);
        QCOMPARE(paused.value("enabled").toBool(), false);
        QCOMPARE(paused.value("switchTip").toString(), QStringLiteral("Resume"));
        // With no last run the whole second half disappears, separator included, leaving just the
        // schedule.
        QCOMPARE(rowsOf.at(2).toMap().value("line").toString(), QStringLiteral("0 8 * * *"));

        // The briefing's actions show its job alone.
        b = blocks(builtin("ochtendbriefing"), QStringLiteral("actions"), d);
        // None of the three jobs is named like a briefing, so the list is empty even though
        // automations exist.
        QVERIFY(ofKind(b, "automation").isEmpty());
        d.automations.append(automation("Morning briefing", true));
        b = blocks(builtin("ochtendbriefing"), QStringLiteral("actions"), d);
        // Of the four jobs now present only the newly added one is shown, so the filter works on
        // the name and not on the position.
        QCOMPARE(ofKind(b, "automation").size(), 1);
        QCOMPARE(ofKind(b, "automation").first().toMap().value("name").toString(), QStringLiteral("Morning briefing"));
    }

    void latestBriefing()
    {
        DeskData d;
        d.now = kNow;
        QCOMPARE(texts(blocks(builtin("ochtendbriefing"), QStringLiteral("briefing"), d)),
                 QStringList{"No briefing yet today \u2014 run it via the action on the right."});
        d.snapshot = snapshotFrom(R"({"briefing": {"modified": "2026-12-15T07:02:00", "text": "\u0023 Hi\n**Bold** `x`\n\n- one"}})");
        // The time and the text are two separate blocks. Markup signs are removed as in the
        // activity feed, but line breaks and the list dash are kept because this window shows the
        // full text, and nothing is cut.
        QCOMPARE(texts(blocks(builtin("ochtendbriefing"), QStringLiteral("briefing"), d)),
                 (QStringList{"delivered 07:02", " Hi\nBold x\n\n- one"}));
    }
};

// The tests only inspect returned lists and maps, so no GUI application is started.
QTEST_GUILESS_MAIN(TestWindowContents)
#include "tst_windowcontents.moc"
