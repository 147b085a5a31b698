/*
 * Tests how the roster combines its fixed specialists with those fetched from a bridge, using a
 * local DevBridge that answers real requests. Each test builds an App, which wires settings,
 * bridge client and roster together, then triggers a fetch and waits for a signal or a request
 * count before it reads the list. Replies are scripted with setFault(), and RecordingNetwork
 * counts fetches on the client's side. The bridge and the network are shared by the tests, so
 * init() resets both before each one.
 */
#include "recordingnetwork.h"
#include "roster.h"
#include "settingsrig.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using devbridge::Fault;
using testsupport::waitUntil;

namespace {

// The bridge is started with this key and pointedAtBridge() puts the same one in the settings, so
// the two sides must keep using this constant.
const QString kKey = QStringLiteral("roster-key");

// Keeps the order of the list, so comparing the result also checks the order of the roster.
QStringList idsOf(const QList<Specialist> &list)
{
    QStringList ids;
    for (const auto &s : list)
        ids.append(s.id);
    return ids;
}

// The order matters: other tests address specialists by position. Indices 0 to 5 have a palette, 6
// to 9 are dim, and fetched specialists start at 10.
const QStringList kBuiltinIds{"financien", "ops-plumora",  "ops-quessa", "communicatie", "chief-of-staff",
                              "ochtendbriefing", "systeem", "marketing", "sales", "legal"};

QByteArray specialistsReply(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{"specialists", entries}}).toJson(QJsonDocument::Compact);
}

} // namespace

class TestRoster : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    // Requests are counted as they are issued: a fetch starts at once or not at all.
    testsupport::RecordingNetwork m_network;

    // The pieces the application root wires together for the roster.
    struct App : testsupport::SettingsRig {
        // Declared in the derived struct, so it is built after the rig's bridge and settings,
        // which it is given, and destroyed before them.
        Roster roster;

        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , roster(bridge, settings)
        {
        }
    };

    Settings pointedAtBridge(const QString &key = kKey) const { return testsupport::pointedAt(m_bridge, key); }
    // Three counts of the same traffic at different moments: requests that reached the bridge,
    // fetches issued by the client, and fetches that have settled. Issued fetches can be compared
    // at once; the other two need waitUntil() first.
    int specialistRequests() const { return testsupport::requestsTo(m_bridge, QStringLiteral("/specialists")); }
    qsizetype specialistFetches() const { return m_network.issuedTo(QStringLiteral("/specialists")); }
    qsizetype specialistFetchesHandled() const { return m_network.settledTo(QStringLiteral("/specialists")); }

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    // Qt Test calls this before each test function and each data row. Without it, scripted replies
    // and counts would carry over into the next test.
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
        m_network.issued.clear();
        m_network.settled.clear();
    }

    void builtinTable()
    {
        const auto &b = Roster::builtins();
        QCOMPARE(idsOf(b), kBuiltinIds);
        QCOMPARE(b.at(1).name, QStringLiteral("Ops \u00B7 Plumora"));
        QCOMPARE(b.at(0).palette, std::optional(Specialist::Palette{"#7FE3A7", "#0E2A1A"}));
        QCOMPARE(b.at(5).palette, std::optional(Specialist::Palette{"#5FF29E", "#0C4A27"}));
        QCOMPARE(b.at(3).hue, 35.0);
        QCOMPARE(b.at(4).hue, 0.0);
        // The table falls into two groups that meet at index 6: the first six have a palette and
        // are not dim, the last four are dim and have none.
        for (int i = 0; i < b.size(); ++i) {
            QCOMPARE(b.at(i).dim, i >= 6);
            QCOMPARE(b.at(i).palette.has_value(), i < 6);
            QVERIFY(!b.at(i).custom);
            QVERIFY(!b.at(i).desc.isEmpty());
        }
        QVERIFY(b.at(6).desc.startsWith("Uptime, backups"));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // With a palette, the window and the light orb colour are both its first entry. Without
        // one, the window falls back to a fixed green and only the orb colours are derived from
        // the hue, 190 or 230 here.
        QTest::newRow("palette") << "ops-quessa" << "#8CE8B2" << "#8CE8B2" << "#0D2818";
        QTest::newRow("systeem") << "systeem" << "#7FE3B6" << "hsl(190, 90%, 66%)" << "hsl(190, 70%, 14%)";
        QTest::newRow("legal") << "legal" << "#7FE3B6" << "hsl(230, 90%, 66%)" << "hsl(230, 70%, 14%)";
    }
    void colours()
    {
        QFETCH(QString, id);
        QFETCH(QString, window);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        App app(m_network, Settings{});
        const auto s = app.roster.findSpecialist(id);
        QVERIFY(s);
        QCOMPARE(s->windowColour(), window);
        QCOMPARE(s->orbColours(), Specialist::Palette(light, dark));
    }

    void withoutKeyOnlyBuiltins()
    {
        App app(m_network, Settings{});
        app.roster.start();
        app.settings.setUserName(QStringLiteral("Ana")); // a change that is not the key
        // No waiting is needed to prove that nothing was fetched, as a fetch is counted the moment
        // it is issued.
        QCOMPARE(specialistFetches(), 0);
        QCOMPARE(idsOf(app.roster.roster()), kBuiltinIds);
        QVERIFY(!app.roster.findSpecialist(QStringLiteral("agency-scout")));
    }

    // Three user-created specialists in reply order after the ten built-in ones, hues
    // 150, 157, 164; a palette is taken only when it names two colours.
    void userCreated()
    {
        // The palettes cover three cases: two valid colours, one colour too few, and two entries
        // of which neither is a colour. The last shows that counting the entries is not enough.
        m_bridge.setFault("GET", "/specialists", Fault{200, 0, specialistsReply({
            QJsonObject{{"id", "a"}, {"name", "Alpha"}, {"desc", "first"}, {"palette", QJsonArray{"#F2C57C", "#3A2608"}}},
            QJsonObject{{"id", "b"}, {"name", "Beta"}, {"palette", QJsonArray{"#F2C57C"}}},
            QJsonObject{{"id", "c"}, {"name", "Gamma"}, {"palette", QJsonArray{"url(x)", 5}}},
        })});
        App app(m_network, pointedAtBridge());
        // The spy has to exist before start(), or the signal it waits for could be missed.
        QSignalSpy changed(&app.roster, &Roster::rosterChanged);
        app.roster.start();
        QVERIFY(waitUntil([&] { return changed.size() == 1; }));

        const auto all = app.roster.roster();
        const QStringList expected = kBuiltinIds + QStringList{"a", "b", "c"};
        QCOMPARE(idsOf(all), expected);
        // The hue goes up by 7 for each fetched specialist, starting at 150, whether or not it is
        // used: Alpha has a palette and still takes 150, so Beta gets 157.
        QCOMPARE(all.at(10).hue, 150.0);
        QCOMPARE(all.at(11).hue, 157.0);
        QCOMPARE(all.at(12).hue, 164.0);
        QVERIFY(all.at(10).custom && all.at(11).custom && all.at(12).custom);
        QCOMPARE(all.at(10).desc, QStringLiteral("first"));
        QCOMPARE(all.at(10).orbColours(), Specialist::Palette("#F2C57C", "#3A2608"));
        QCOMPARE(all.at(11).orbColours(), Specialist::Palette("hsl(157, 90%, 66%)", "hsl(157, 70%, 14%)"));
        QCOMPARE(all.at(12).windowColour(), QStringLiteral("#7FE3B6"));
        QCOMPARE(app.roster.findSpecialist("b")->name, QStringLiteral("Beta"));
        QCOMPARE(app.roster.count(), 13);

        const QVariantList world = app.roster.worldEntries();
        QCOMPARE(world.size(), 13);
        // World entries follow the roster's order, so index 6 is "systeem" again. colourA is the
        // light orb colour and colourB the dark one.
        const QVariantMap systeem = world.at(6).toMap();
        QCOMPARE(systeem.value("id").toString(), QStringLiteral("systeem"));
        QCOMPARE(systeem.value("dim").toBool(), true);
        QCOMPARE(systeem.value("colourA").toString(), QStringLiteral("hsl(190, 90%, 66%)"));
        QCOMPARE(world.at(10).toMap().value("colourB").toString(), QStringLiteral("#3A2608"));
    }

    // A failed fetch keeps the list; a reply without "specialists" empties the custom part.
    void failuresAndEmptyReplies()
    {
        App app(m_network, pointedAtBridge());
        QSignalSpy changed(&app.roster, &Roster::rosterChanged);
        app.roster.start();
        QVERIFY(waitUntil([&] { return changed.size() == 1; }));
        const int withDemo = int(app.roster.roster().size());
        // No reply is scripted yet, so the bridge serves its own demo list. It must add at least
        // one specialist, or losing the fetched part after a failure would go unnoticed.
        QVERIFY(withDemo > 10);

        // The empty body stands for a server error with status 500, the other for a successful
        // status with an unreadable body.
        for (const QByteArray &body : {QByteArray(), QByteArray("not json")}) {
            m_bridge.setFault("GET", "/specialists", Fault{body.isEmpty() ? 500 : 200, 0, body, "application/json"});
            // Read before refresh() so that exactly one more settled fetch can be awaited. A
            // failure leaves the list as it was, so there is no change signal to wait for.
            const qsizetype before = specialistFetchesHandled();
            app.roster.refresh();
            QVERIFY(waitUntil([&] { return specialistFetchesHandled() == before + 1; }));
            QCOMPARE(app.roster.roster().size(), withDemo);
        }

        m_bridge.setFault("GET", "/specialists", Fault{200, 0, "{}", "application/json"});
        app.roster.refresh();
        QVERIFY(waitUntil([&] { return changed.size() == 2; }));
        QCOMPARE(idsOf(app.roster.roster()), kBuiltinIds);
    }

    // Fetched again when the key changes and when a view opens or closes; other edits
    // of the settings do not fetch.
    void triggers()
    {
        // The address is set but the key is empty, which is enough to keep start() from fetching.
        App app(m_network, pointedAtBridge(QString()));
        app.roster.start();
        QCOMPARE(specialistFetches(), 0);

        app.settings.setApiKey(kKey);
        QCOMPARE(specialistFetches(), 1);
        app.settings.setAssistantName(QStringLiteral("Nova"));
        app.settings.save();
        app.roster.openViewChanged(); // opening a view
        app.roster.openViewChanged(); // and closing it
        // One fetch came from the key and one from each of the two view changes. The assistant
        // name and the save added none.
        QCOMPARE(specialistFetches(), 3);
        // Waits for the secret to be written as well, so that the save has finished before the
        // count is compared once more.
        QVERIFY(waitUntil([&] { return specialistFetchesHandled() == 3 && app.secrets.writes == 1; }));
        QCOMPARE(specialistFetches(), 3); // the save, once done, fetches nothing either
        QCOMPARE(specialistRequests(), 3);
    }

    // Only the newest fetch writes: a slow old reply cannot bring back an older list.
    void newestFetchWins()
    {
        App app(m_network, pointedAtBridge());
        QSignalSpy changed(&app.roster, &Roster::rosterChanged);
        m_bridge.setFault("GET", "/specialists", Fault{0, 600, {}, {}}); // the demo list, late
        app.roster.refresh();
        // The first request must have reached the bridge before the reply is replaced. Otherwise
        // it could be answered with the new list and there would be no late reply to test.
        QVERIFY(waitUntil([&] { return specialistRequests() == 1; }));
        m_bridge.setFault("GET", "/specialists", Fault{200, 0, specialistsReply({QJsonObject{{"id", "only"}}}), "application/json"});
        app.roster.refresh();
        QVERIFY(waitUntil([&] { return changed.size() == 1; }));
        QVERIFY(waitUntil([&] { return specialistFetchesHandled() == 2; }, 5000)); // the late one too
        // The late reply has settled by now without a second signal, so it was dropped and did not
        // overwrite the list.
        QCOMPARE(changed.size(), 1);
        const QStringList expected = kBuiltinIds + QStringList{"only"};
        QCOMPARE(idsOf(app.roster.roster()), expected);
    }
};

// Needs no GUI application: colours are compared as text and nothing is drawn.
QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
