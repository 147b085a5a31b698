#include "bridgeclient.h"
#include "devbridge.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

template <typename T>
QString outcome(const Result<T> &result)
{
    return result.ok() ? QStringLiteral("ok") : result.message();
}

using Operation = QCoro::Task<QString> (*)(BridgeClient &);

// One call of every operation, with the values the table below expects in its request.
const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> ops{
        {"fetchState", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.fetchState(false)); }},
        {"fetchState forced", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.fetchState(true)); }},
        {"fetchAppConfig", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.fetchAppConfig()); }},
        {"saveAppConfig", +[](BridgeClient &b) -> QCoro::Task<QString> {
             AppConfig config(QJsonObject{{"userName", "Ana"}, {"custom", 1}});
             co_return outcome(co_await b.saveAppConfig(config));
         }},
        {"transcribe webm", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString type("audio/webm;codecs=opus");
             co_return outcome(co_await b.transcribe(QByteArray("RIFFdata"), type));
         }},
        {"transcribe mp4", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString type("audio/mp4");
             co_return outcome(co_await b.transcribe(QByteArray("data"), type));
         }},
        {"transcribe other", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString type("audio/ogg");
             co_return outcome(co_await b.transcribe(QByteArray("data"), type));
         }},
        {"synthesizeSpeech", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString text("Hello there.");
             co_return outcome(co_await b.synthesizeSpeech(text));
         }},
        {"addSource", +[](BridgeClient &b) -> QCoro::Task<QString> {
             SourceForm form;
             form.type = "db";
             form.id = "pg-main";
             form.name = "Main DB";
             co_return outcome(co_await b.addSource(form));
         }},
        {"testSource", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString id("s/1 x");
             co_return outcome(co_await b.testSource(id));
         }},
        {"removeSource", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString id("pg-main");
             co_return outcome(co_await b.removeSource(id));
         }},
        {"listAutomations", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listAutomations()); }},
        {"automationAction", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString id("job 1"), action("pause");
             co_return outcome(co_await b.automationAction(id, action));
         }},
        {"fetchCatalog", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.fetchCatalog()); }},
        {"installIntegration", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString name("stripe");
             const QJsonObject keys{{"STRIPE_API_KEY", "sk_test"}};
             co_return outcome(co_await b.installIntegration(name, keys));
         }},
        {"removeIntegration", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString name("stripe");
             co_return outcome(co_await b.removeIntegration(name));
         }},
        {"loginIntegration", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString name("notion");
             co_return outcome(co_await b.loginIntegration(name));
         }},
        {"listRuns", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listRuns()); }},
        {"listGoals", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listGoals()); }},
        {"startGoal", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString text("Reach 1000 subscribers");
             co_return outcome(co_await b.startGoal(text));
         }},
        {"goalAction", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString action("clear");
             co_return outcome(co_await b.goalAction(action));
         }},
        {"listMemories", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listMemories()); }},
        {"listDocuments", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listDocuments()); }},
        {"fetchDocumentText", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString name("a b#c.txt");
             co_return outcome(co_await b.fetchDocumentText(name));
         }},
        {"deleteDocument", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString name("a b#c.txt");
             co_return outcome(co_await b.deleteDocument(name));
         }},
        {"listRules", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listRules()); }},
        {"removeRule", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString pattern("git *");
             co_return outcome(co_await b.removeRule(pattern));
         }},
        {"listSpecialists", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listSpecialists()); }},
        {"deleteSpecialist", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString id("tax advisor");
             co_return outcome(co_await b.deleteSpecialist(id));
         }},
        {"listMissions", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.listMissions()); }},
        {"createMission", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString brief("Plan a launch"), business("plumora");
             co_return outcome(co_await b.createMission(brief, business));
         }},
        {"saveMission", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QJsonObject mission{{"id", "m 1"}, {"created", "2026-12-15T08:00:00"}, {"status", "done"}, {"future", true}};
             co_return outcome(co_await b.saveMission(mission));
         }},
        {"deleteMission", +[](BridgeClient &b) -> QCoro::Task<QString> {
             const QString id("m1");
             co_return outcome(co_await b.deleteMission(id));
         }},
        {"fetchRoleTemplates", +[](BridgeClient &b) -> QCoro::Task<QString> { co_return outcome(co_await b.fetchRoleTemplates()); }},
    };
    return ops;
}

} // namespace

class TestBridgeClient : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    QNetworkAccessManager m_network;
    Settings m_settings;
    BridgeClient m_client{m_network, [this] { return m_settings; }};

    QString run(const QString &operation) { return QCoro::waitFor(operations().value(operation)(m_client)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
    }
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    // Each operation's request line and body, and the message of its failure.
    void requestAndFailure_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("bodyHas"); // text the request body contains ("" = no body)
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<QString>("message");

        auto row = [](const char *name, const char *op, const char *method, const char *target, const char *bodyHas,
                      int status, const char *replyBody, const QString &message) {
            QTest::newRow(name) << QString(op) << QByteArray(method) << QByteArray(target) << QString(bodyHas) << status
                                << QByteArray(replyBody) << message;
        };
        row("state", "fetchState", "GET", "/state", "", 401, "", "Bridge 401");
        row("state forced", "fetchState forced", "GET", "/state?refresh=1", "", 500, "", "Bridge 500");
        row("appconfig", "fetchAppConfig", "GET", "/appconfig", "", 404, R"({"detail":"x"})", "Config 404");
        row("save appconfig keeps members", "saveAppConfig", "PUT", "/appconfig", R"("custom":1)", 500, "", "Config opslaan 500");
        row("stt webm", "transcribe webm", "POST", "/stt", R"(name="audio"; filename="a.webm")", 502, "", "STT 502");
        row("stt mp4", "transcribe mp4", "POST", "/stt", R"(filename="a.m4a")", 502, "", "STT 502");
        row("stt other", "transcribe other", "POST", "/stt", R"(filename="a.wav")", 502, "", "STT 502");
        row("tts detail", "synthesizeSpeech", "POST", "/tts", R"({"text":"Hello there."})", 503, R"({"detail":"espeak-ng is missing"})", "espeak-ng is missing");
        row("tts empty body", "synthesizeSpeech", "POST", "/tts", "Hello", 503, "", "TTS 503");
        row("tts empty detail", "synthesizeSpeech", "POST", "/tts", "Hello", 503, R"({"detail":""})", "TTS 503");
        row("add source detail", "addSource", "POST", "/sources", R"("header_value":"")", 409, R"({"detail":"id exists"})", "id exists");
        row("add source no JSON", "addSource", "POST", "/sources", R"("admin_url":"")", 500, "oops", "Adding failed (500)");
        row("test source encoded id", "testSource", "POST", "/sources/s%2F1%20x/test", "", 404, "{}", "Test failed (404)");
        row("remove source", "removeSource", "DELETE", "/sources/pg-main", "", 500, R"({"detail":"x"})", "Removal failed (500)");
        row("cron", "listAutomations", "GET", "/cron", "", 500, "", "Werk 500");
        row("cron action", "automationAction", "POST", "/cron/job%201/pause", "", 404, "", "pause failed (404)");
        row("catalog", "fetchCatalog", "GET", "/mcp", "", 500, "", "Catalog 500");
        row("install detail", "installIntegration", "POST", "/mcp/stripe/install", R"({"keys":{"STRIPE_API_KEY":"sk_test"}})", 400, R"({"detail":"missing key STRIPE_API_KEY"})", "missing key STRIPE_API_KEY");
        row("install no JSON", "installIntegration", "POST", "/mcp/stripe/install", "keys", 500, "<html>", "Install failed (500)");
        row("remove integration", "removeIntegration", "DELETE", "/mcp/stripe", "", 500, "", "Removal failed (500)");
        row("login integration", "loginIntegration", "POST", "/mcp/notion/login", "", 500, "", "Login failed (500)");
        row("runs", "listRuns", "GET", "/runs?days=7", "", 500, "", "Runs 500");
        row("goals", "listGoals", "GET", "/goals", "", 500, "", "Goals 500");
        row("start goal detail", "startGoal", "POST", "/goals", R"({"text":"Reach 1000 subscribers"})", 400, R"({"detail":"a goal is running"})", "a goal is running");
        row("start goal", "startGoal", "POST", "/goals", "Reach", 500, "", "Starting goal failed (500)");
        row("goal action", "goalAction", "POST", "/goals/action", R"({"action":"clear"})", 500, "", "Goal action failed (500)");
        row("memories", "listMemories", "GET", "/memories", "", 500, "", "Memory 500");
        row("documents", "listDocuments", "GET", "/documents", "", 500, "", "documents failed (500)");
        row("text 415", "fetchDocumentText", "GET", "/documents/a%20b%23c.txt/text", "", 415, "", "no text preview for this file type");
        row("text 404", "fetchDocumentText", "GET", "/documents/a%20b%23c.txt/text", "", 404, "", "text failed (404)");
        row("delete document", "deleteDocument", "DELETE", "/documents/a%20b%23c.txt", "", 500, "", "delete failed (500)");
        row("rules", "listRules", "GET", "/rules", "", 500, "", "rules failed (500)");
        row("remove rule", "removeRule", "POST", "/rules/remove", R"({"pattern":"git *"})", 404, "", "remove failed (404)");
        row("specialists", "listSpecialists", "GET", "/specialists", "", 500, "", "specialists failed (500)");
        row("delete specialist", "deleteSpecialist", "DELETE", "/specialists/tax%20advisor", "", 500, "", "delete failed (500)");
        row("missions", "listMissions", "GET", "/missions", "", 500, "", "Missions 500");
        row("create mission detail", "createMission", "POST", "/missions", R"("business":"plumora")", 400, R"({"detail":"brief is empty"})", "brief is empty");
        row("create mission", "createMission", "POST", "/missions", R"("brief":"Plan a launch")", 500, "", "Creating mission failed (500)");
        row("save mission", "saveMission", "PUT", "/missions/m%201", R"("future":true)", 500, "", "Saving mission failed (500)");
        row("delete mission", "deleteMission", "DELETE", "/missions/m1", "", 500, "", "Deleting mission failed (500)");
        row("roles", "fetchRoleTemplates", "GET", "/operator/roles", "", 503, "", "Operator roles 503");
        row("roles detail", "fetchRoleTemplates", "GET", "/operator/roles", "", 503, R"({"detail":"roles missing"})", "roles missing");
    }
    void requestAndFailure()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QString, bodyHas);
        QFETCH(int, status);
        QFETCH(QByteArray, replyBody);

        const QString path = QUrl::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
        m_bridge.setFault("*", path, devbridge::Fault{status, 0, replyBody, "application/json"});

        QTEST(run(operation), "message");

        const auto requests = m_bridge.requests();
        QCOMPARE(requests.size(), 1);
        const auto &sent = requests.first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.rawTarget, target);
        QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer test-key"));
        if (bodyHas.isEmpty()) {
            QVERIFY2(sent.body.isEmpty(), sent.body.constData());
            QVERIFY(!sent.headers.contains("content-type") || sent.method == "GET");
        } else {
            QVERIFY2(sent.body.contains(bodyHas.toUtf8()), sent.body.constData());
        }
        if (sent.body.startsWith('{'))
            QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    }

    void addSourceSendsAllNineMembers()
    {
        m_bridge.setFault("POST", QStringLiteral("/sources"), devbridge::Fault{500, 0, {}, {}});
        run(QStringLiteral("addSource"));
        const QJsonObject sent = QJsonDocument::fromJson(m_bridge.requests().value(0).body).object();
        QCOMPARE(sent.keys(), (QStringList{"account", "admin_url", "base_url", "business", "header_name", "header_value",
                                           "id", "name", "type"}));
    }

    void saveMissionLeavesOutIdAndCreated()
    {
        m_bridge.setFault("PUT", QStringLiteral("/missions/m 1"), devbridge::Fault{204, 0, {}, {}});
        QCOMPARE(run(QStringLiteral("saveMission")), QStringLiteral("ok"));
        const QJsonObject sent = QJsonDocument::fromJson(m_bridge.requests().value(0).body).object();
        QVERIFY(!sent.contains(QStringLiteral("id")));
        QVERIFY(!sent.contains(QStringLiteral("created")));
        QCOMPARE(sent.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
    }

    // An OK reply that is not JSON fails the readers with the decoder's message; the
    // operations that prefer `detail` read it as an empty object and succeed.
    void okReplyThatIsNotJson_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("state") << "fetchState" << "/state" << false;
        QTest::newRow("cron") << "listAutomations" << "/cron" << false;
        QTest::newRow("rules") << "listRules" << "/rules" << false;
        QTest::newRow("add source") << "addSource" << "/sources" << true;
        QTest::newRow("start goal") << "startGoal" << "/goals" << true;
        QTest::newRow("roles") << "fetchRoleTemplates" << "/operator/roles" << true;
        QTest::newRow("save appconfig does not read") << "saveAppConfig" << "/appconfig" << true;
    }
    void okReplyThatIsNotJson()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(bool, succeeds);
        m_bridge.setFault("*", path, devbridge::Fault{200, 0, "this is { not json", "text/plain"});
        const QString result = run(operation);
        if (succeeds) {
            QCOMPARE(result, QStringLiteral("ok"));
        } else {
            QVERIFY(result != QStringLiteral("ok"));
            QVERIFY2(!result.contains(QStringLiteral("200")), qPrintable(result));
            QVERIFY(!result.isEmpty());
        }
    }

    void unreachableBridgeGivesTheTransportText()
    {
        Settings nowhere = m_settings;
        nowhere.bridgeUrl = QStringLiteral("http://127.0.0.1:1");
        BridgeClient client(m_network, [nowhere] { return nowhere; });
        const auto state = QCoro::waitFor(client.fetchState(false));
        QVERIFY(!state.ok());
        QVERIFY2(state.message().contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(state.message()));
    }

    // A request still waiting when its network manager goes away (the app shutting down)
    // ends quietly as cancelled; a coroutine left waiting for ever would keep its frame.
    void requestEndsWhenItsManagerGoes()
    {
        QTcpServer silent; // takes the connection and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Settings settings = m_settings;
        settings.bridgeUrl = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        auto network = std::make_unique<QNetworkAccessManager>();
        BridgeClient client(*network, [settings] { return settings; });

        std::optional<Result<StateSnapshot>> ended;
        auto fetch = [&]() -> QCoro::Task<> { ended = co_await client.fetchState(false); };
        QCoro::Task<> task = fetch();
        QTRY_VERIFY(silent.hasPendingConnections());
        QVERIFY(!ended);

        network.reset();
        QVERIFY(ended.has_value());
        QVERIFY(ended->isCancelled());
    }

    void readsTheDemoData()
    {
        const auto state = QCoro::waitFor(m_client.fetchState(true));
        QVERIFY2(state.ok(), qPrintable(state.message()));
        QVERIFY(state.value().starsToday().has_value());
        QVERIFY(state.value().revenueToday() > 0);
        QCOMPARE(state.value().trend().size(), 14);

        const auto automations = QCoro::waitFor(m_client.listAutomations());
        QVERIFY(automations.ok());
        QVERIFY(std::any_of(automations.value().begin(), automations.value().end(),
                            [](const Automation &a) { return a.isBriefingJob(); }));

        const auto catalog = QCoro::waitFor(m_client.fetchCatalog());
        QVERIFY(catalog.ok());
        QVERIFY(catalog.value().size() >= 10);
    }

    void documentRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("q3 plan #2.md"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("# Plan\nShip it.");
        }
        const auto uploaded = QCoro::waitFor(m_client.uploadDocument(file));
        QVERIFY2(uploaded.ok(), qPrintable(uploaded.message()));
        QVERIFY(m_bridge.requests().value(0).body.contains("filename=\"q3 plan #2.md\""));

        const QString stored = storedDocumentName(QStringLiteral("q3 plan #2.md"));
        const auto listed = QCoro::waitFor(m_client.listDocuments());
        QVERIFY(listed.ok());
        QVERIFY(std::any_of(listed.value().begin(), listed.value().end(),
                            [&](const DocumentRecord &d) { return d.name == stored; }));

        const auto text = QCoro::waitFor(m_client.fetchDocumentText(stored));
        QVERIFY2(text.ok(), qPrintable(text.message()));
        QCOMPARE(text.value(), QStringLiteral("# Plan\nShip it."));

        QVERIFY(QCoro::waitFor(m_client.deleteDocument(stored)).ok());
        QCOMPARE(QCoro::waitFor(m_client.fetchDocumentText(stored)).message(), QStringLiteral("text failed (404)"));

        const auto missing = QCoro::waitFor(m_client.uploadDocument(dir.filePath(QStringLiteral("absent.txt"))));
        QVERIFY(missing.message().startsWith(QStringLiteral("cannot read absent.txt")));
    }
};

QTEST_GUILESS_MAIN(TestBridgeClient)
#include "tst_bridgeclient.moc"
