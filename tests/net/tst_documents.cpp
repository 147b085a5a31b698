/*
 * Feeds small hand-written JSON documents to the record readers and checks what they make of
 * missing, mistyped and odd members. The common rule is that bad input is no error: a wrong type
 * reads as absent, as an empty value or as zero, and the members around it are still used. The
 * tests share no state and need neither network nor event loop.
 */
#include "appconfig.h"
#include "jsonread.h"
#include "records.h"
#include "statesnapshot.h"
#include "storednames.h"

#include <QJsonDocument>
#include <QTest>

using namespace kelvo;

namespace {
// Text that is not a JSON object gives an empty object, so a typo in a test document shows up as
// absent members and not as a parse error.
QJsonObject parse(const char *text) { return QJsonDocument::fromJson(text).object(); }
} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void snapshotWithoutBusinessBlockHasNoFigures()
    {
        const StateSnapshot s(parse(R"({"mail":[{"account":"a@x.nl","unread":3}]})"));
        QVERIFY(!s.starsToday());
        QVERIFY(!s.starsEurToday());
        QVERIFY(!s.starsWeekChangePct());
        // The single figures are optional and stay empty, but the sums are plain numbers and start
        // from zero.
        QCOMPARE(s.revenueToday(), 0.0);
        QCOMPARE(s.unreadTotal(), 3);
        QVERIFY(s.trend().isEmpty());
        QVERIFY(!s.briefing());
    }

    void wrongTypesReadAsAbsent()
    {
        const StateSnapshot s(parse(R"({
            "plumora": {"today": {"current": {"stars": "12", "stars_eur_estimate": 10.5,
                                               "payment_requests_eur": null, "transactions": 2.5}},
                        "week": "up"},
            "trend": [{"eur": 4}, {"eur": "x"}, 7, {"eur": 2.5}],
            "mail": {"account": "not a list"},
            "calendar": "nope",
            "alerts": [null, {"tone": "bad", "text": "Payout failed"}],
            "approvals": {"n": 3},
            "briefing": "text",
            "sources": [{"id": 5, "name": "Shop"}]
        })"));
        QVERIFY(!s.starsToday());
        QCOMPARE(s.starsEurToday(), 10.5);
        QVERIFY(!s.paymentRequestsEurToday());
        QVERIFY(!s.transactionsToday()); // not a whole number
        QVERIFY(!s.starsWeekChangePct());
        // The null payment amount counts as nothing, so the sum is the 10.5 from the stars alone.
        QCOMPARE(s.revenueToday(), 10.5);
        // Bad entries become 0 and keep their place. Dropping them would shift the later points of
        // the trend.
        QCOMPARE(s.trend(), (QList<double>{4, 0, 0, 2.5}));
        QVERIFY(s.mail().isEmpty());
        QVERIFY(s.calendar().isEmpty());
        // The null entry is kept as a record with default values, which gets the neutral label.
        QCOMPARE(s.alerts().size(), 2);
        QCOMPARE(s.alerts().at(0).toneLabel(), QStringLiteral("Info"));
        QCOMPARE(s.alerts().at(1).toneLabel(), QStringLiteral("Attention"));
        QCOMPARE(s.bridgeApprovalCount(), 0);
        QVERIFY(!s.briefing());
        QCOMPARE(s.sources().size(), 1);
        // A numeric id is not converted to text: it reads as empty, and the rest of the entry
        // survives.
        QCOMPARE(s.sources().at(0).id, QString());
        QCOMPARE(s.sources().at(0).name, QStringLiteral("Shop"));
    }

    void derivedFigures()
    {
        const StateSnapshot s(parse(R"({
            "plumora": {"today": {"current": {"stars_eur_estimate": 120.25, "payment_requests_eur": 30}}},
            "mail": [{"account": "ops@plumora.io", "unread": 4}, {"account": "me@x.nl"}, {"unread": 2}],
            "approvals": [{}, {}],
            "sources": [{"id": "pg-main", "business": "Quessa Ltd"}]
        })"));
        // 120.25 from stars plus 30 from payment requests.
        QCOMPARE(s.revenueToday(), 150.25);
        // The second account has no unread count and adds nothing: 4 + 0 + 2. The third has no
        // account name but still counts.
        QCOMPARE(s.unreadTotal(), 6);
        // Two approvals come from the document, and the flag adds one more that is waiting
        // elsewhere.
        QCOMPARE(s.awaitingCount(false), 2);
        QCOMPARE(s.awaitingCount(true), 3);
        // Matched here through the business name. The two documents below show that an unrelated
        // source does not match, and that an id in capitals does.
        QVERIFY(s.secondBusinessConnected());
        QCOMPARE(s.mail().at(0).label(), QStringLiteral("ops"));
        QVERIFY(!StateSnapshot(parse(R"({"sources":[{"id":"shop","business":"plumora"}]})")).secondBusinessConnected());
        QVERIFY(StateSnapshot(parse(R"({"sources":[{"id":"QUESSA-db"}]})")).secondBusinessConnected());
    }

    // An entry needs a summary with text and no real error. False and "" count as no error, while
    // "token expired" hides the entry. A start time is not required, as "Falsy error" has none and
    // is still shown.
    void calendarShowsOnlyUsableEntries()
    {
        const StateSnapshot s(parse(R"({"calendar": [
            {"summary": "Standup", "start": "2026-12-15T09:00:00"},
            {"summary": "Broken", "error": "token expired"},
            {"summary": "Falsy error", "error": false},
            {"start": "2026-12-15T10:00:00"},
            {"summary": "", "start": "x"},
            {"summary": "Empty error text", "error": ""}
        ]})"));
        QStringList shown;
        for (const auto &e : s.calendar())
            shown << e.summary;
        QCOMPARE(shown, (QStringList{"Standup", "Falsy error", "Empty error text"}));
    }

    // Everything from the first < to the last > is cut out and the ends are trimmed. In "A <b> C
    // <d>" the C is lost with it, and text after the brackets keeps its own space, hence the
    // double one. When the > comes before the <, nothing is cut.
    void mailSenderWithoutAddress_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name and address") << "Ana Ruiz <ana@x.nl>" << "Ana Ruiz";
        QTest::newRow("address only") << "<ana@x.nl>" << "";
        QTest::newRow("no brackets") << " Ana " << "Ana";
        QTest::newRow("text after") << "Ana <a@x> (via list)" << "Ana  (via list)";
        QTest::newRow("first < to last >") << "A <b> C <d>" << "A";
        QTest::newRow("unbalanced") << "A > B < C" << "A > B < C";
    }
    void mailSenderWithoutAddress()
    {
        QFETCH(QString, from);
        const MailItem item{from, QString(), QString()};
        QTEST(item.displayFrom(), "shown");
    }

    void appConfigKeepsUnknownMembers()
    {
        AppConfig config(parse(R"({"userName":"Ana","onboarded":"yes","mode":"team","theme":{"hue":3}})"));
        QCOMPARE(config.userName(), QStringLiteral("Ana"));
        QVERIFY(!config.onboarded()); // only a JSON true counts
        // A mode that is not accepted reads as the default, here "personal" in place of "team".
        QCOMPARE(config.mode(), QStringLiteral("personal"));
        config.setOnboarded(true);
        config.setCompany(QStringLiteral("Plumora Labs"));
        // The setters change single members of the loaded object, so members this client does not
        // know, such as theme, survive being written back.
        QCOMPARE(config.toJson().value(QStringLiteral("theme")).toObject().value(QStringLiteral("hue")).toInt(), 3);
        QCOMPARE(config.toJson().value(QStringLiteral("onboarded")), QJsonValue(true));
    }

    void listsTolerateAnything()
    {
        QVERIFY(readList<Automation>(QJsonValue(QStringLiteral("x"))).isEmpty());
        const auto list = readList<Automation>(QJsonDocument::fromJson(
            R"([{"id":"a","name":"Morning Briefing","schedule":"0 8 * * *","enabled":false,"extra":1}, 5])").array());
        // The bare 5 is not skipped: it becomes a record with default values, so the list keeps
        // its length and positions.
        QCOMPARE(list.size(), 2);
        QVERIFY(list.at(0).paused());
        QVERIFY(list.at(0).isBriefingJob());
        // The original object stays available next to the parsed fields, including members that
        // have no field.
        QCOMPARE(list.at(0).raw.value(QStringLiteral("extra")).toInt(), 1);
        QVERIFY(!list.at(1).paused()); // enabled absent: not paused
        QCOMPARE(list.at(1).name, QString());
    }

    // The rows come from a shared helper, which has to name its columns uploadName and storedName,
    // since the test fetches them by name.
    void storedDocumentName_data() { testsupport::addStoredNameRows(); }
    void storedDocumentName()
    {
        QFETCH(QString, uploadName);
        QTEST(kelvo::storedDocumentName(uploadName), "storedName");
    }
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
