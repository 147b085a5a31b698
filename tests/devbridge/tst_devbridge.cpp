// The development Bridge over a real socket: started in this process on a free port and
// spoken to with QNetworkAccessManager, as the client does.

#include "cronschedule.h"
#include "devbridge.h"
#include "keyfile.h"
#include "storednames.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using devbridge::DevBridge;

namespace {

constexpr auto testKey = "k3y-for-tests-0123456789abcdef";

struct HttpReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    [[nodiscard]] QJsonValue json() const
    {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    [[nodiscard]] QString detail() const { return json()[u"detail"].toString(); }
};

// Follows a path like "plumora/today/current/stars" or "0/name" into a JSON value.
QJsonValue at(const QJsonValue &root, const QString &path)
{
    QJsonValue value = root;
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts)) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value[index] : value[step];
    }
    return value;
}

QString todayUtc()
{
    return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
}

} // namespace

class TestDevBridge : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager m_network;
    std::unique_ptr<DevBridge> m_bridge;

    std::unique_ptr<DevBridge> startBridge(const QString &dataDir = {})
    {
        devbridge::Options options;
        options.port = 0;
        options.key = QString::fromLatin1(testKey);
        options.dataDir = dataDir;
        auto bridge = std::make_unique<DevBridge>(options);
        if (!bridge->start())
            qFatal("the Bridge did not start: %s", qPrintable(bridge->errorString()));
        return bridge;
    }

    QNetworkRequest request(const QString &target, const std::optional<QByteArray> &authorization) const
    {
        QNetworkRequest request(QUrl(m_bridge->baseUrl() + target));
        if (authorization)
            request.setRawHeader("Authorization", *authorization);
        return request;
    }

    static HttpReply wait(QNetworkReply *reply)
    {
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        HttpReply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return result;
    }

    QNetworkReply *start(const QByteArray &method, const QString &target, const QByteArray &body = {},
                         const QByteArray &contentType = "application/json",
                         std::optional<QByteArray> authorization = "Bearer "_ba + testKey)
    {
        QNetworkRequest req = request(target, authorization);
        if (!body.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return m_network.sendCustomRequest(req, method, body);
    }

    HttpReply send(const QByteArray &method, const QString &target, const QByteArray &body = {},
                   const QByteArray &contentType = "application/json")
    {
        return wait(start(method, target, body, contentType));
    }

    HttpReply get(const QString &target) { return send("GET", target); }

    HttpReply upload(const QString &fileName, const QByteArray &bytes)
    {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       u"form-data; name=\"file\"; filename=\"%1\""_s.arg(fileName).toUtf8());
        part.setBody(bytes);
        multipart->append(part);
        QNetworkReply *reply = m_network.post(request(u"/documents"_s, "Bearer "_ba + testKey), multipart);
        multipart->setParent(reply);
        return wait(reply);
    }

    QStringList documentNames()
    {
        QStringList names;
        for (const QJsonValue &document : get(u"/documents"_s).json()[u"documents"].toArray())
            names.append(document[u"name"].toString());
        return names;
    }

private slots:
    void init() { m_bridge = startBridge(); }
    void cleanup() { m_bridge.reset(); }

    void refusesRequestsWithoutTheKey_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<std::optional<QByteArray>>("authorization");

        const std::optional<QByteArray> none;
        QTest::newRow("no header") << "GET"_ba << u"/state"_s << none;
        QTest::newRow("wrong key") << "GET"_ba << u"/appconfig"_s << std::optional("Bearer wrong"_ba);
        QTest::newRow("key prefix") << "GET"_ba << u"/cron"_s << std::optional("Bearer "_ba + QByteArray(testKey).left(8));
        QTest::newRow("key with extra") << "GET"_ba << u"/cron"_s << std::optional("Bearer "_ba + testKey + "x");
        QTest::newRow("other scheme") << "GET"_ba << u"/mcp"_s << std::optional("Basic "_ba + testKey);
        QTest::newRow("bare key") << "GET"_ba << u"/mcp"_s << std::optional(QByteArray(testKey));
        QTest::newRow("Core probe") << "GET"_ba << u"/core/v1/models"_s << none;
        QTest::newRow("unknown path") << "GET"_ba << u"/no/such/path"_s << none;
        QTest::newRow("removal") << "DELETE"_ba << u"/sources/plumora-crm"_s << std::optional("Bearer nope"_ba);
        QTest::newRow("fault control") << "POST"_ba << u"/_devbridge/faults"_s << none;
    }

    void refusesRequestsWithoutTheKey()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(std::optional<QByteArray>, authorization);

        const HttpReply reply = wait(start(method, target, R"({"path":"/state","status":500})", "application/json",
                                           authorization));
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.detail(), u"invalid API key"_s);
        // Nothing changed behind the refusal.
        QCOMPARE(get(u"/sources"_s).json().toArray().size(), 2);
        QCOMPARE(get(u"/state"_s).status, 200);
    }

    void schemeOfTheHeaderIgnoresCase()
    {
        const HttpReply reply = wait(start("GET", u"/state"_s, {}, {}, "bearer "_ba + testKey));
        QCOMPARE(reply.status, 200);
    }

    // The members the client reads from each list and document.
    void routesAnswerInTheClientsShape_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("members");

        QTest::newRow("models") << u"/core/v1/models"_s << u""_s << QStringList{u"object"_s, u"data"_s};
        QTest::newRow("appconfig") << u"/appconfig"_s << u""_s
                                   << QStringList{u"userName"_s, u"assistantName"_s, u"onboarded"_s, u"company"_s};
        QTest::newRow("state") << u"/state"_s << u""_s
                               << QStringList{u"plumora"_s, u"trend"_s, u"mail"_s, u"calendar"_s, u"alerts"_s,
                                              u"briefing"_s, u"approvals"_s, u"sources"_s};
        QTest::newRow("state refresh") << u"/state?refresh=1"_s << u"plumora/today"_s
                                       << QStringList{u"current"_s, u"state_now"_s};
        QTest::newRow("figures today") << u"/state"_s << u"plumora/today/current"_s
                                       << QStringList{u"stars"_s, u"stars_eur_estimate"_s,
                                                      u"payment_requests_eur"_s, u"transactions"_s};
        QTest::newRow("counts now") << u"/state"_s << u"plumora/today/state_now"_s
                                    << QStringList{u"active_subscriptions"_s, u"active_agencies"_s,
                                                   u"active_creator_accounts"_s};
        QTest::newRow("month") << u"/state"_s << u"plumora/month/current"_s
                               << QStringList{u"stars"_s, u"stars_eur_estimate"_s};
        QTest::newRow("week") << u"/state"_s << u"plumora/week/change_pct"_s << QStringList{u"stars"_s};
        QTest::newRow("briefing") << u"/state"_s << u"briefing"_s << QStringList{u"modified"_s, u"text"_s};
        QTest::newRow("source") << u"/state"_s << u"sources/0"_s
                                << QStringList{u"id"_s, u"name"_s, u"type"_s, u"status"_s, u"detail"_s,
                                               u"business"_s};
        QTest::newRow("automation") << u"/cron"_s << u"0"_s
                                    << QStringList{u"id"_s, u"name"_s, u"schedule"_s, u"enabled"_s,
                                                   u"next_run"_s, u"last_run"_s, u"last_status"_s};
        QTest::newRow("catalog") << u"/mcp"_s << u"0"_s
                                 << QStringList{u"name"_s, u"description"_s, u"installed"_s, u"needs"_s};
        // The newest run is still going and has no duration yet; the next one has finished.
        QTest::newRow("runs") << u"/runs?days=7"_s << u"1"_s
                              << QStringList{u"name"_s, u"status"_s, u"start"_s, u"dur"_s};
        QTest::newRow("goals") << u"/goals"_s << u"0"_s
                               << QStringList{u"goal"_s, u"status"_s, u"turns_used"_s, u"max_turns"_s};
        QTest::newRow("memories") << u"/memories"_s << u"items/0"_s << QStringList{u"key"_s, u"text"_s};
        QTest::newRow("documents") << u"/documents"_s << u"documents/0"_s
                                   << QStringList{u"name"_s, u"kind"_s, u"size"_s};
        QTest::newRow("rules") << u"/rules"_s << u""_s << QStringList{u"rules"_s};
        QTest::newRow("specialists") << u"/specialists"_s << u"specialists/0"_s
                                     << QStringList{u"id"_s, u"name"_s, u"desc"_s, u"palette"_s};
        QTest::newRow("missions") << u"/missions"_s << u"0"_s
                                  << QStringList{u"id"_s, u"created"_s, u"title"_s, u"brief"_s, u"business"_s,
                                                 u"status"_s, u"phase"_s, u"plan"_s, u"roles"_s, u"log"_s,
                                                 u"deliverable"_s, u"summary"_s, u"error"_s};
        QTest::newRow("operator roles") << u"/operator/roles"_s << u""_s
                                        << QStringList{u"orchestrator-plan"_s, u"researcher"_s, u"strategist"_s,
                                                       u"builder"_s, u"reviewer"_s, u"orchestrator-deliver"_s};
    }

    void routesAnswerInTheClientsShape()
    {
        QFETCH(QString, target);
        QFETCH(QString, element);
        QFETCH(QStringList, members);

        const HttpReply reply = get(target);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, "application/json"_ba);
        const QJsonObject object = at(reply.json(), element).toObject();
        for (const QString &member : members)
            QVERIFY2(object.contains(member), qPrintable(member));
    }

    void snapshotIsBuiltAroundToday()
    {
        const QJsonValue state = get(u"/state"_s).json();
        const QString today = todayUtc();
        const QString tomorrow = QDateTime::currentDateTimeUtc().date().addDays(1).toString(Qt::ISODate);

        const QJsonArray trend = state[u"trend"].toArray();
        QCOMPARE(trend.size(), 14);
        for (const QJsonValue &point : trend)
            QVERIFY(point[u"eur"].toDouble() > 0);

        const QJsonArray mail = state[u"mail"].toArray();
        QCOMPARE(mail.size(), 2);
        for (const QJsonValue &account : mail) {
            QVERIFY(account[u"account"].toString().contains(u'@'));
            QVERIFY(account[u"unread"].toInt() > 0);
            const qsizetype items = account[u"items"].toArray().size();
            QVERIFY(items >= 4 && items <= 6);
        }

        int todayEntries = 0, tomorrowEntries = 0, withLocation = 0, failed = 0;
        for (const QJsonValue &entry : state[u"calendar"].toArray()) {
            if (entry[u"error"].isString()) {
                ++failed;
                continue;
            }
            const QString start = entry[u"start"].toString();
            QVERIFY2(QDateTime::fromString(start, Qt::ISODate).isValid(), qPrintable(start));
            todayEntries += start.startsWith(today);
            tomorrowEntries += start.startsWith(tomorrow);
            withLocation += entry[u"location"].isString();
        }
        QVERIFY(todayEntries > 0);
        QVERIFY(tomorrowEntries > 0);
        QVERIFY(withLocation > 0);
        QCOMPARE(failed, 1);

        QStringList tones;
        for (const QJsonValue &alert : state[u"alerts"].toArray())
            tones.append(alert[u"tone"].toString());
        QVERIFY(tones.contains(u"bad"_s) && tones.contains(u"info"_s));
        QCOMPARE(state[u"approvals"].toArray().size(), 1);
        QVERIFY(QDateTime::fromString(state[u"briefing"][u"modified"].toString(), Qt::ISODate).isValid());

        // The second business shows as connected.
        bool quessa = false;
        for (const QJsonValue &source : state[u"sources"].toArray())
            quessa |= source[u"business"].toString().contains(u"quessa"_s, Qt::CaseInsensitive);
        QVERIFY(quessa);
    }

    void automationsFollowTheirSchedule()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        bool briefing = false, paused = false, failing = false;
        for (const QJsonValue &automation : get(u"/cron"_s).json().toArray()) {
            briefing |= automation[u"name"].toString().contains(u"briefing"_s, Qt::CaseInsensitive);
            failing |= automation[u"last_status"].toString() == u"error";
            const QDateTime lastRun = QDateTime::fromString(automation[u"last_run"].toString(), Qt::ISODate);
            QVERIFY(lastRun.isValid() && lastRun <= now);
            if (!automation[u"enabled"].toBool()) {
                paused = true;
                QVERIFY(!automation.toObject().contains(u"next_run"));
            } else {
                QVERIFY(QDateTime::fromString(automation[u"next_run"].toString(), Qt::ISODate) > now);
            }
        }
        QVERIFY(briefing);
        QVERIFY(paused);
        QVERIFY(failing);
    }

    void runsCoverTheAskedDays_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("days");
        QTest::newRow("today only") << u"/runs?days=1"_s << 1;
        QTest::newRow("default week") << u"/runs"_s << 7;
        QTest::newRow("two weeks") << u"/runs?days=14"_s << 14;
    }

    void runsCoverTheAskedDays()
    {
        QFETCH(QString, target);
        QFETCH(int, days);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDate firstDay = now.date().addDays(1 - days);
        int today = 0, failedWithError = 0;
        QDate oldest = now.date();
        for (const QJsonValue &run : get(target).json().toArray()) {
            const QDateTime start = QDateTime::fromString(run[u"start"].toString(), Qt::ISODate);
            QVERIFY(start.isValid());
            QVERIFY(start <= now);
            QVERIFY(start.date() >= firstDay);
            oldest = std::min(oldest, start.date());
            today += run[u"start"].toString().startsWith(todayUtc());
            if (run[u"status"].toString() == u"failed")
                failedWithError += !run[u"error"].toString().isEmpty();
        }
        QCOMPARE(oldest, firstDay);
        QVERIFY(today >= 3);
        QVERIFY(failedWithError >= 1);
    }

    void encodedSegmentsAreRecordedRawAndRoutedDecoded_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("decodedPath");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");

        QTest::newRow("space and number sign")
            << u"/documents/Board%20update%20%234.md/text"_s << u"/documents/Board update #4.md/text"_s << 200
            << QString();
        QTest::newRow("encoded slash stays in its segment")
            << u"/documents/a%2Fb/text"_s << u"/documents/a/b/text"_s << 404 << u"unknown document"_s;
        QTest::newRow("real slash is another path")
            << u"/documents/a/b/text"_s << u"/documents/a/b/text"_s << 404 << u"not found"_s;
        QTest::newRow("query is kept apart") << u"/runs?days=1"_s << u"/runs"_s << 200 << QString();
        QTest::newRow("encoded percent sign")
            << u"/documents/100%25.txt/text"_s << u"/documents/100%.txt/text"_s << 404 << u"unknown document"_s;
    }

    void encodedSegmentsAreRecordedRawAndRoutedDecoded()
    {
        QFETCH(QString, target);
        QFETCH(QString, decodedPath);
        QFETCH(int, status);
        QFETCH(QString, detail);

        QSignalSpy recorded(m_bridge.get(), &DevBridge::requestRecorded);
        const HttpReply reply = get(target);
        QCOMPARE(reply.status, status);
        if (!detail.isEmpty())
            QCOMPARE(reply.detail(), detail);

        QCOMPARE(recorded.size(), 1);
        const QList<devbridge::RecordedRequest> requests = m_bridge->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, "GET"_ba);
        QCOMPARE(requests[0].rawTarget, target.toUtf8());
        QCOMPARE(requests[0].path, decodedPath);
        QCOMPARE(requests[0].headers.value("authorization"), "Bearer "_ba + testKey);
        QCOMPARE(recorded[0][0].value<devbridge::RecordedRequest>().rawTarget, target.toUtf8());
    }

    void recordsMethodAndBody()
    {
        send("PUT", u"/appconfig"_s, R"({"userName":"Ada"})");
        const devbridge::RecordedRequest last = m_bridge->requests().constLast();
        QCOMPARE(last.method, "PUT"_ba);
        QCOMPARE(last.body, R"({"userName":"Ada"})"_ba);
        QCOMPARE(last.headers.value("content-type"), "application/json"_ba);
        m_bridge->clearRequests();
        QVERIFY(m_bridge->requests().isEmpty());
    }

    void faultsReplaceTheAnswer_data()
    {
        QTest::addColumn<bool>("overHttp");
        QTest::addColumn<QByteArray>("faultMethod");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<QByteArray>("faultType");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");

        QTest::newRow("JSON detail") << false << "GET"_ba << u"/state"_s << 503 << R"({"detail":"down"})"_ba
                                     << "application/json"_ba << "GET"_ba << u"/state"_s;
        QTest::newRow("JSON detail over HTTP") << true << "GET"_ba << u"/state"_s << 503
                                               << R"({"detail":"down"})"_ba << "application/json"_ba << "GET"_ba
                                               << u"/state"_s;
        QTest::newRow("any method, plain text") << false << "*"_ba << u"/appconfig"_s << 500 << "oops"_ba
                                                << "text/plain"_ba << "PUT"_ba << u"/appconfig"_s;
        QTest::newRow("any method over HTTP") << true << "*"_ba << u"/appconfig"_s << 500 << "oops"_ba
                                              << "text/plain"_ba << "PUT"_ba << u"/appconfig"_s;
        QTest::newRow("empty body") << false << "POST"_ba << u"/goals"_s << 502 << QByteArray()
                                    << "application/json"_ba << "POST"_ba << u"/goals"_s;
        QTest::newRow("decoded path, encoded request")
            << false << "GET"_ba << u"/documents/a b#c.txt/text"_s << 415 << R"({"detail":"unsupported"})"_ba
            << "application/json"_ba << "GET"_ba << u"/documents/a%20b%23c.txt/text"_s;
        QTest::newRow("decoded path over HTTP")
            << true << "GET"_ba << u"/documents/a b#c.txt/text"_s << 415 << R"({"detail":"unsupported"})"_ba
            << "application/json"_ba << "GET"_ba << u"/documents/a%20b%23c.txt/text"_s;
    }

    void faultsReplaceTheAnswer()
    {
        QFETCH(bool, overHttp);
        QFETCH(QByteArray, faultMethod);
        QFETCH(QString, faultPath);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(QByteArray, faultType);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);

        if (overHttp) {
            const QJsonObject fault{{u"method"_s, QString::fromLatin1(faultMethod)},
                                    {u"path"_s, faultPath},
                                    {u"status"_s, faultStatus},
                                    {u"body"_s, QString::fromUtf8(faultBody)},
                                    {u"contentType"_s, QString::fromLatin1(faultType)}};
            QCOMPARE(send("POST", u"/_devbridge/faults"_s, QJsonDocument(fault).toJson()).status, 200);
        } else {
            m_bridge->setFault(faultMethod, faultPath, {faultStatus, 0, faultBody, faultType});
        }

        const QByteArray body = method == "GET" ? QByteArray() : R"({"text":"x"})"_ba;
        HttpReply reply = send(method, target, body);
        QCOMPARE(reply.status, faultStatus);
        QCOMPARE(reply.body, faultBody);
        QCOMPARE(reply.contentType, faultType);

        // A fault never lets a request past the key check.
        QCOMPARE(wait(start(method, target, body, "application/json", std::nullopt)).status, 401);

        if (overHttp)
            QCOMPARE(send("DELETE", u"/_devbridge/faults"_s).status, 200);
        else
            m_bridge->clearFaults();
        reply = send(method, target, body);
        QVERIFY2(reply.status != faultStatus, reply.body.constData());
    }

    void faultForOneMethodLeavesOthersAlone()
    {
        m_bridge->setFault("POST", u"/goals"_s, {500, 0, {}, "application/json"});
        QCOMPARE(get(u"/goals"_s).status, 200);
        QCOMPARE(send("POST", u"/goals"_s, R"({"text":"x"})").status, 500);
    }

    // The delayed request is overtaken by a later one; no clock is read.
    void delayedFaultsAnswerLater_data()
    {
        QTest::addColumn<bool>("overHttp");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("normal answer after the delay") << false << 0 << 200;
        QTest::newRow("normal answer, over HTTP") << true << 0 << 200;
        QTest::newRow("error after the delay") << false << 504 << 504;
    }

    void delayedFaultsAnswerLater()
    {
        QFETCH(bool, overHttp);
        QFETCH(int, status);
        QFETCH(int, expectedStatus);

        constexpr int delayMs = 3000;
        if (overHttp) {
            const QJsonObject fault{{u"method"_s, u"GET"_s}, {u"path"_s, u"/state"_s}, {u"status"_s, status},
                                    {u"delayMs"_s, delayMs}};
            QCOMPARE(send("POST", u"/_devbridge/faults"_s, QJsonDocument(fault).toJson()).status, 200);
        } else {
            m_bridge->setFault("GET", u"/state"_s, {status, delayMs, R"({"detail":"slow"})", "application/json"});
        }

        QNetworkReply *slow = start("GET", u"/state"_s);
        const HttpReply fast = get(u"/rules"_s);
        QCOMPARE(fast.status, 200);
        QVERIFY(!slow->isFinished());

        const HttpReply late = wait(slow);
        QCOMPARE(late.status, expectedStatus);
        if (expectedStatus == 200)
            QVERIFY(late.json()[u"plumora"].isObject());
    }

    void faultRouteRejectsBadFaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << "{"_ba;
        QTest::newRow("no path") << R"({"status":500})"_ba;
        QTest::newRow("relative path") << R"({"path":"state","status":500})"_ba;
        QTest::newRow("impossible status") << R"({"path":"/state","status":1000})"_ba;
        QTest::newRow("negative delay") << R"({"path":"/state","delayMs":-1})"_ba;
    }

    void faultRouteRejectsBadFaults()
    {
        QFETCH(QByteArray, body);
        const HttpReply reply = send("POST", u"/_devbridge/faults"_s, body);
        QCOMPARE(reply.status, 400);
        QVERIFY(!reply.detail().isEmpty());
        QCOMPARE(get(u"/state"_s).status, 200);
    }

    // The demo shows the onboarding once: a fresh data folder is not onboarded and has no
    // mode, and what the client puts back is what the next start reads.
    void aFreshDataFolderIsNotOnboarded()
    {
        QTemporaryDir dataDir;
        QVERIFY(dataDir.isValid());
        m_bridge = startBridge(dataDir.path());
        const QJsonObject fresh = get(u"/appconfig"_s).json().toObject();
        QCOMPARE(fresh.value(u"onboarded"_s), QJsonValue(false));
        QVERIFY(!fresh.contains(u"mode"_s));

        QJsonObject done = fresh;
        done.insert(u"onboarded"_s, true);
        QCOMPARE(send("PUT", u"/appconfig"_s, QJsonDocument(done).toJson()).status, 200);
        m_bridge.reset();
        m_bridge = startBridge(dataDir.path());
        QCOMPARE(get(u"/appconfig"_s).json().toObject(), done);
    }

    void stateSurvivesARestartWithoutItsSecrets()
    {
        QTemporaryDir dataDir;
        QVERIFY(dataDir.isValid());
        m_bridge = startBridge(dataDir.path());

        const QJsonObject source{{u"type"_s, u"db"_s},
                                 {u"id"_s, u"shop-db"_s},
                                 {u"name"_s, u"Shop"_s},
                                 {u"business"_s, u""_s},
                                 {u"admin_url"_s, u"postgresql://admin:hunter2-admin@db:5432/shop"_s},
                                 {u"base_url"_s, u""_s},
                                 {u"header_name"_s, u"X-Key"_s},
                                 {u"header_value"_s, u"s3cret-header-value"_s},
                                 {u"account"_s, u""_s}};
        const HttpReply added = send("POST", u"/sources"_s, QJsonDocument(source).toJson());
        QCOMPARE(added.status, 200);
        QCOMPARE(added.json()[u"id"].toString(), u"shop-db"_s);
        QVERIFY(added.json()[u"detail"].toString().startsWith(u"Connected: "_s));
        QCOMPARE(send("PUT", u"/appconfig"_s, R"({"userName":"Ada","onboarded":false,"extra":{"a":1}})").status, 200);
        QCOMPARE(send("POST", u"/cron/inbox-triage/pause"_s).status, 200);
        const QString missionId = send("POST", u"/missions"_s, R"({"brief":"Plan Q1","business":"Quessa"})")
                                      .json()[u"id"].toString();
        QCOMPARE(upload(u"notes.txt"_s, "kept across restarts").status, 200);

        m_bridge.reset();
        m_bridge = startBridge(dataDir.path());

        const HttpReply state = get(u"/state"_s);
        QStringList sourceIds;
        for (const QJsonValue &stored : state.json()[u"sources"].toArray())
            sourceIds.append(stored[u"id"].toString());
        QVERIFY(sourceIds.contains(u"shop-db"_s));
        QCOMPARE(get(u"/appconfig"_s).json().toObject(),
                 QJsonDocument::fromJson(R"({"userName":"Ada","onboarded":false,"extra":{"a":1}})").object());
        QCOMPARE(at(get(u"/cron"_s).json(), u"2/enabled"_s), QJsonValue(false));
        QCOMPARE(at(get(u"/missions"_s).json(), u"0/id"_s).toString(), missionId);
        QCOMPARE(get(u"/documents/notes.txt/text"_s).json()[u"text"].toString(), u"kept across restarts"_s);

        // The header value is kept for the source but never shown; the admin URL is not
        // even kept.
        for (const QByteArray &body : {state.body, get(u"/sources"_s).body, added.body}) {
            QVERIFY(!body.contains("s3cret-header-value"));
            QVERIFY(!body.contains("hunter2-admin"));
        }
        QDirIterator files(dataDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("hunter2-admin"), qPrintable(file.fileName()));
        }
    }

    void apiKeyFileIsCreatedOnceAndPrivate()
    {
        QTemporaryDir dataDir;
        const QString folder = dataDir.filePath(u"fresh"_s);
        QString error;
        const QString key = devbridge::loadOrCreateApiKey(folder, &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        QCOMPARE(key.size(), 64);
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(key).hasMatch());
        const QFile::Permissions forCurrentUser = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFile::permissions(folder + u"/api-key"_s) & ~forCurrentUser, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(devbridge::loadOrCreateApiKey(folder, &error), key);

        QFile file(folder + u"/api-key"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("chosen-key\n");
        file.close();
        QCOMPARE(devbridge::loadOrCreateApiKey(folder, &error), u"chosen-key"_s);
    }

    void documentLifecycle()
    {
        const QByteArray text = "# Notes\n\nRevenue up 9% — met dank aan Velvetline.\n";
        QCOMPARE(upload(u"notes v2.md"_s, text).status, 200);

        QJsonObject listed;
        for (const QJsonValue &document : get(u"/documents"_s).json()[u"documents"].toArray()) {
            if (document[u"name"].toString() == u"notes v2.md")
                listed = document.toObject();
        }
        QCOMPARE(listed[u"kind"].toString(), u"MD"_s);
        QCOMPARE(listed[u"size"].toInteger(), text.size());
        QCOMPARE(get(u"/documents/notes%20v2.md/text"_s).json()[u"text"].toString(), QString::fromUtf8(text));

        // A second upload under the same name replaces the first.
        QCOMPARE(upload(u"notes v2.md"_s, "short").status, 200);
        QCOMPARE(documentNames().count(u"notes v2.md"_s), 1);
        QCOMPARE(get(u"/documents/notes%20v2.md/text"_s).json()[u"text"].toString(), u"short"_s);

        QCOMPARE(upload(u"scan.pdf"_s, QByteArray("%PDF-1.7\n\x00\x01\x02", 12)).status, 200);
        const HttpReply binary = get(u"/documents/scan.pdf/text"_s);
        QCOMPARE(binary.status, 415);
        QCOMPARE(binary.detail(), u"unsupported"_s);

        QCOMPARE(send("DELETE", u"/documents/notes%20v2.md"_s).status, 200);
        QCOMPARE(get(u"/documents/notes%20v2.md/text"_s).status, 404);
        QVERIFY(!documentNames().contains(u"notes v2.md"_s));
        QCOMPARE(send("DELETE", u"/documents/notes%20v2.md"_s).status, 404);
    }

    void uploadsAreListedUnderTheNamingRule_data() { testsupport::addStoredNameRows(); }

    void uploadsAreListedUnderTheNamingRule()
    {
        QFETCH(QString, uploadName);
        QFETCH(QString, storedName);
        const HttpReply reply = upload(uploadName, "x");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json()[u"name"].toString(), storedName);
        QVERIFY(documentNames().contains(storedName));
    }

    void oversizedUploadIsRefused()
    {
        const HttpReply reply = upload(u"big.txt"_s, QByteArray(20 * 1024 * 1024 + 1, 'a'));
        QCOMPARE(reply.status, 413);
        QVERIFY(!reply.detail().isEmpty());
        QVERIFY(!documentNames().contains(u"big.txt"_s));
    }

    void invalidRequestsGetADetail_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail"); // the reply's detail starts with this

        QTest::newRow("unknown path") << "GET"_ba << u"/nothing"_s << QByteArray() << 404 << u"not found"_s;
        QTest::newRow("trailing slash") << "GET"_ba << u"/state/"_s << QByteArray() << 404 << u"not found"_s;
        QTest::newRow("wrong method") << "DELETE"_ba << u"/state"_s << QByteArray() << 405 << u"method not allowed"_s;
        QTest::newRow("config not JSON") << "PUT"_ba << u"/appconfig"_s << "{bad"_ba << 400 << u"invalid JSON"_s;
        QTest::newRow("config not an object") << "PUT"_ba << u"/appconfig"_s << "[1,2]"_ba << 400
                                              << u"the body must be a JSON object"_s;
        QTest::newRow("source without id")
            << "POST"_ba << u"/sources"_s << R"({"type":"api","id":" ","name":"Shop"})"_ba << 400
            << u"id is required"_s;
        QTest::newRow("source without name")
            << "POST"_ba << u"/sources"_s << R"({"type":"api","id":"shop","name":""})"_ba << 400
            << u"name is required"_s;
        QTest::newRow("source of unknown type")
            << "POST"_ba << u"/sources"_s << R"({"type":"ftp","id":"shop","name":"Shop"})"_ba << 400
            << u"type must be"_s;
        QTest::newRow("duplicate source")
            << "POST"_ba << u"/sources"_s << R"({"type":"api","id":"plumora-crm","name":"CRM"})"_ba << 409
            << u"a source with id plumora-crm"_s;
        QTest::newRow("test unknown source") << "POST"_ba << u"/sources/nope/test"_s << QByteArray() << 404
                                             << u"unknown source"_s;
        QTest::newRow("remove unknown source") << "DELETE"_ba << u"/sources/nope"_s << QByteArray() << 404
                                               << u"unknown source"_s;
        QTest::newRow("unknown automation") << "POST"_ba << u"/cron/nope/run"_s << QByteArray() << 404
                                            << u"unknown automation"_s;
        QTest::newRow("unknown automation action") << "POST"_ba << u"/cron/morning-briefing/explode"_s
                                                   << QByteArray() << 400 << u"unknown action explode"_s;
        QTest::newRow("install without key") << "POST"_ba << u"/mcp/stripe/install"_s << R"({"keys":{}})"_ba << 400
                                             << u"missing key STRIPE_API_KEY"_s;
        QTest::newRow("install with blank key")
            << "POST"_ba << u"/mcp/cloudflare/install"_s
            << R"({"keys":{"CLOUDFLARE_API_TOKEN":"t","CLOUDFLARE_ACCOUNT_ID":"  "}})"_ba << 400
            << u"missing key CLOUDFLARE_ACCOUNT_ID"_s;
        QTest::newRow("install unknown") << "POST"_ba << u"/mcp/nope/install"_s << R"({"keys":{}})"_ba << 404
                                         << u"unknown integration"_s;
        QTest::newRow("remove unknown integration") << "DELETE"_ba << u"/mcp/nope"_s << QByteArray() << 404
                                                    << u"unknown integration"_s;
        QTest::newRow("login without OAuth") << "POST"_ba << u"/mcp/stripe/login"_s << QByteArray() << 400
                                             << u"stripe does not sign in"_s;
        QTest::newRow("runs days not a number") << "GET"_ba << u"/runs?days=abc"_s << QByteArray() << 400
                                                << u"days must be"_s;
        QTest::newRow("runs zero days") << "GET"_ba << u"/runs?days=0"_s << QByteArray() << 400 << u"days must be"_s;
        QTest::newRow("empty goal") << "POST"_ba << u"/goals"_s << R"({"text":"   "})"_ba << 400
                                    << u"the goal text is empty"_s;
        QTest::newRow("unknown goal action") << "POST"_ba << u"/goals/action"_s << R"({"action":"stop"})"_ba << 400
                                             << u"action must be"_s;
        QTest::newRow("absent rule") << "POST"_ba << u"/rules/remove"_s << R"({"pattern":"rm -rf *"})"_ba << 404
                                     << u"no such rule"_s;
        QTest::newRow("rule pattern not a string") << "POST"_ba << u"/rules/remove"_s << R"({"pattern":3})"_ba
                                                   << 400 << u"pattern must be"_s;
        QTest::newRow("unknown specialist") << "DELETE"_ba << u"/specialists/nope"_s << QByteArray() << 404
                                            << u"unknown specialist"_s;
        QTest::newRow("empty brief") << "POST"_ba << u"/missions"_s << R"({"brief":" \n","business":"Plumora"})"_ba
                                     << 400 << u"brief is empty"_s;
        QTest::newRow("save unknown mission") << "PUT"_ba << u"/missions/nope"_s << R"({"title":"x"})"_ba << 404
                                              << u"unknown mission"_s;
        QTest::newRow("save mission not an object") << "PUT"_ba << u"/missions/m-demo-referral"_s << "[]"_ba
                                                    << 400 << u"the body must be"_s;
        QTest::newRow("delete unknown mission") << "DELETE"_ba << u"/missions/nope"_s << QByteArray() << 404
                                                << u"unknown mission"_s;
        QTest::newRow("text of unknown document") << "GET"_ba << u"/documents/nope.txt/text"_s << QByteArray()
                                                  << 404 << u"unknown document"_s;
        QTest::newRow("upload without multipart") << "POST"_ba << u"/documents"_s << R"({"file":"x"})"_ba << 400
                                                  << u"expected a multipart"_s;
    }

    void invalidRequestsGetADetail()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);

        const HttpReply reply = send(method, target, body);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.detail().startsWith(detail), qPrintable(reply.detail()));
    }

    void malformedMultipartIsRefused_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");

        const QByteArray part = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\nhi";
        QTest::newRow("no boundary") << "multipart/form-data"_ba << part + "\r\n--b--\r\n" << u"the multipart body has no usable boundary"_s;
        QTest::newRow("truncated") << "multipart/form-data; boundary=b"_ba << part << u"the multipart body is truncated"_s;
        QTest::newRow("no file field")
            << "multipart/form-data; boundary=b"_ba
            << "--b\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nhi\r\n--b--\r\n"_ba
            << u"the form has no field named file"_s;
        QTest::newRow("file without a name")
            << "multipart/form-data; boundary=\"b\""_ba
            << "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nhi\r\n--b--\r\n"_ba
            << u"the file has no name"_s;
    }

    void malformedMultipartIsRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        const HttpReply reply = send("POST", u"/documents"_s, body, contentType);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.detail(), detail);
    }

    void sourceCanBeTestedAndRemoved_data()
    {
        QTest::addColumn<QJsonObject>("form");
        QTest::addColumn<QString>("detail");
        QTest::newRow("database: its read-only role")
            << QJsonObject{{u"type"_s, u"db"_s}, {u"id"_s, u"Shop-DB"_s}, {u"name"_s, u"Shop"_s},
                           {u"admin_url"_s, u"postgresql://a:b@db:5432/shop"_s}}
            << u"read-only role kelvo_ro_shop_db"_s;
        QTest::newRow("website: its answer")
            << QJsonObject{{u"type"_s, u"api"_s}, {u"id"_s, u"blog"_s}, {u"name"_s, u"Blog"_s},
                           {u"base_url"_s, u"https://blog.example"_s}, {u"header_value"_s, u"k"_s}}
            << u"https://blog.example answered 200"_s;
        QTest::newRow("google account")
            << QJsonObject{{u"type"_s, u"google"_s}, {u"id"_s, u"mail"_s}, {u"name"_s, u"Mail"_s},
                           {u"account"_s, u"tessel"_s}}
            << u"of tessel readable"_s;
    }

    void sourceCanBeTestedAndRemoved()
    {
        QFETCH(QJsonObject, form);
        QFETCH(QString, detail);
        const QString id = form[u"id"].toString();
        QCOMPARE(send("POST", u"/sources"_s, QJsonDocument(form).toJson()).status, 200);
        const HttpReply tested = send("POST", u"/sources/%1/test"_s.arg(id));
        QCOMPARE(tested.status, 200);
        QVERIFY2(tested.detail().startsWith(u"OK — "_s) && tested.detail().contains(detail),
                 qPrintable(tested.detail()));
        QCOMPARE(send("DELETE", u"/sources/%1"_s.arg(id)).status, 200);
        QCOMPARE(send("POST", u"/sources/%1/test"_s.arg(id)).status, 404);
    }

    void unreachableWebsiteIsNotAdded()
    {
        const QJsonObject form{{u"type"_s, u"api"_s}, {u"id"_s, u"shop"_s}, {u"name"_s, u"Shop"_s},
                               {u"base_url"_s, u"https://shop.invalid/v1"_s}};
        const HttpReply added = send("POST", u"/sources"_s, QJsonDocument(form).toJson());
        QCOMPARE(added.status, 502);
        QCOMPARE(added.detail(), u"Could not reach shop.invalid: connection timed out after 10 s"_s);
        QCOMPARE(send("POST", u"/sources/shop/test"_s).status, 404);
    }

    void automationActionsChangeTheList()
    {
        auto inboxTriage = [this] { return at(get(u"/cron"_s).json(), u"2"_s).toObject(); };
        QCOMPARE(inboxTriage()[u"id"].toString(), u"inbox-triage"_s);

        QCOMPARE(send("POST", u"/cron/inbox-triage/pause"_s).status, 200);
        QCOMPARE(inboxTriage()[u"enabled"], QJsonValue(false));
        QVERIFY(!inboxTriage().contains(u"next_run"));

        QCOMPARE(send("POST", u"/cron/inbox-triage/resume"_s).status, 200);
        QCOMPARE(inboxTriage()[u"enabled"], QJsonValue(true));

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QCOMPARE(send("POST", u"/cron/inbox-triage/run"_s).status, 200);
        QVERIFY(QDateTime::fromString(inboxTriage()[u"last_run"].toString(), Qt::ISODate) >= before);
        QCOMPARE(inboxTriage()[u"last_status"].toString(), u"ok"_s);
    }

    void integrationsInstallAndRemove()
    {
        auto entry = [this](const QString &name) {
            for (const QJsonValue &value : get(u"/mcp"_s).json().toArray()) {
                if (value[u"name"].toString() == name)
                    return value.toObject();
            }
            return QJsonObject();
        };
        QCOMPARE(entry(u"linear"_s)[u"installed"], QJsonValue(false));
        QCOMPARE(send("POST", u"/mcp/linear/install"_s, R"({"keys":{"LINEAR_API_KEY":"lin_123"}})").status, 200);
        QCOMPARE(entry(u"linear"_s)[u"installed"], QJsonValue(true));
        QVERIFY(!get(u"/mcp"_s).body.contains("lin_123"));
        QCOMPARE(send("DELETE", u"/mcp/linear"_s).status, 200);
        QCOMPARE(entry(u"linear"_s)[u"installed"], QJsonValue(false));

        int oauth = 0;
        for (const QJsonValue &value : get(u"/mcp"_s).json().toArray())
            oauth += value[u"auth"].toString() == u"oauth";
        QCOMPARE(oauth, 1);
        QCOMPARE(send("POST", u"/mcp/notion/login"_s).status, 200);

        const HttpReply refused = send("POST", u"/mcp/slack/install"_s, R"({"keys":{"SLACK_BOT_TOKEN":"xoxb-1"}})");
        QCOMPARE(refused.status, 502);
        QVERIFY(refused.detail().startsWith(u"slack rejected the token"_s));
        QCOMPARE(entry(u"slack"_s)[u"installed"], QJsonValue(false));
    }

    void goalsStartPauseAndClear()
    {
        const HttpReply started = send("POST", u"/goals"_s, R"({"text":"  Reach 500 creators  "})");
        QCOMPARE(started.json()[u"note"].toString(), u"Goal started"_s);
        QJsonValue goals = get(u"/goals"_s).json();
        QCOMPARE(at(goals, u"0/goal"_s).toString(), u"Reach 500 creators"_s);
        QCOMPARE(at(goals, u"0/status"_s).toString(), u"active"_s);
        QCOMPARE(at(goals, u"1/status"_s).toString(), u"paused"_s); // only one goal is pursued

        QCOMPARE(send("POST", u"/goals/action"_s, R"({"action":"pause"})").status, 200);
        QCOMPARE(at(get(u"/goals"_s).json(), u"0/status"_s).toString(), u"paused"_s);
        QCOMPARE(send("POST", u"/goals/action"_s, R"({"action":"resume"})").status, 200);
        QCOMPARE(at(get(u"/goals"_s).json(), u"0/status"_s).toString(), u"active"_s);
        QCOMPARE(send("POST", u"/goals/action"_s, R"({"action":"clear"})").status, 200);
        QCOMPARE(at(get(u"/goals"_s).json(), u"0/goal"_s).toString(), at(goals, u"1/goal"_s).toString());
    }

    void rulesAndSpecialistsCanBeRemoved()
    {
        QCOMPARE(send("POST", u"/rules/remove"_s, R"({"pattern":"ls *"})").status, 200);
        QVERIFY(!get(u"/rules"_s).json()[u"rules"].toArray().contains(u"ls *"_s));
        QCOMPARE(send("DELETE", u"/specialists/agency-scout"_s).status, 200);
        QCOMPARE(get(u"/specialists"_s).json()[u"specialists"].toArray().size(), 2);
    }

    void missionsAreCreatedSavedAndDeleted()
    {
        const HttpReply created = send("POST", u"/missions"_s, R"({"brief":"  Write 10 hooks  ","business":"Quessa"})");
        QCOMPARE(created.status, 200);
        const QJsonObject mission = created.json().toObject();
        const QString id = mission[u"id"].toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(QDateTime::fromString(mission[u"created"].toString(), Qt::ISODate).isValid());
        QCOMPARE(mission[u"brief"].toString(), u"Write 10 hooks"_s);
        QCOMPARE(mission[u"business"].toString(), u"Quessa"_s);
        QCOMPARE(mission[u"status"].toString(), u"planning"_s);
        QCOMPARE(mission[u"phase"].toString(), u"plan"_s);
        QCOMPARE(mission[u"roles"], QJsonValue(QJsonObject()));
        QCOMPARE(mission[u"log"], QJsonValue(QJsonArray()));
        QCOMPARE(at(get(u"/missions"_s).json(), u"0/id"_s).toString(), id);

        // The body may not move the mission: id and created stay the Bridge's own.
        QCOMPARE(send("PUT", u"/missions/"_s + id,
                      R"({"id":"hijack","created":"1999-01-01T00:00:00Z","title":"Hooks","status":"done","custom":7})")
                     .status,
                 200);
        const QJsonObject saved = at(get(u"/missions"_s).json(), u"0"_s).toObject();
        QCOMPARE(saved[u"id"].toString(), id);
        QCOMPARE(saved[u"created"], mission[u"created"]);
        QCOMPARE(saved[u"title"].toString(), u"Hooks"_s);
        QCOMPARE(saved[u"custom"].toInt(), 7);

        QCOMPARE(send("DELETE", u"/missions/"_s + id).status, 200);
        QCOMPARE(at(get(u"/missions"_s).json(), u"0/id"_s).toString(), u"m-demo-referral"_s);
    }

    void roleTemplatesUsePlaceholders()
    {
        const QJsonObject roles = get(u"/operator/roles"_s).json().toObject();
        for (const QString &name : {u"orchestrator-plan"_s, u"researcher"_s, u"strategist"_s, u"builder"_s,
                                    u"reviewer"_s, u"orchestrator-deliver"_s}) {
            QVERIFY2(roles[name].toString().contains(u"{{business}}"_s), qPrintable(name));
        }
        QVERIFY(roles[u"orchestrator-plan"].toString().contains(u"\"builder\""_s));
        QVERIFY(roles[u"reviewer"].toString().contains(u"## Final deliverable"_s));
        QVERIFY(roles[u"builder"].toString().contains(u"{{research}}"_s));
        QVERIFY(roles[u"orchestrator-deliver"].toString().contains(u"{{review}}"_s));
    }

    // Qt 6.4 offers an upgrade request to the request handler and, with no WebSocket
    // listener, to the missing-route handler as well; the client must see one reply.
    void upgradeWithoutWebSocketListenerGetsOneReply()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"WebSocket received but no slots connected"_s));
        QTcpSocket socket;
        QEventLoop loop;
        // Read as it comes: a socket that has seen the close may already have dropped
        // what it had not handed out.
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
        connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        socket.connectToHost(QHostAddress::LocalHost, m_bridge->port());
        socket.write("GET /updates HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer "_ba + testKey
                     + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        loop.exec();
        QVERIFY2(received.startsWith("HTTP/1.1 404"), received.constData());
        QCOMPARE(received.count("HTTP/1.1"), 1);
        QCOMPARE(m_bridge->requests().size(), 1);
    }

    void startFailsOnAPortInUse()
    {
        devbridge::Options options;
        options.port = m_bridge->port();
        options.key = u"k"_s;
        DevBridge second(options);
        QVERIFY(!second.start());
        QVERIFY(second.errorString().contains(QString::number(options.port)));
    }

    void cronSchedule_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QDateTime>("last");

        auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // 2026-12-18 is a Friday.
        QTest::newRow("daily, before") << u"0 8 * * *"_s << utc(2026, 12, 18, 7, 59, 30) << utc(2026, 12, 18, 8, 0)
                                       << utc(2026, 12, 17, 8, 0);
        QTest::newRow("daily, exactly at") << u"0 8 * * *"_s << utc(2026, 12, 18, 8, 0) << utc(2026, 12, 19, 8, 0)
                                           << utc(2026, 12, 18, 8, 0);
        QTest::newRow("hour list") << u"30 8,14 * * *"_s << utc(2026, 12, 18, 9, 0) << utc(2026, 12, 18, 14, 30)
                                   << utc(2026, 12, 18, 8, 30);
        QTest::newRow("weekdays over a weekend") << u"0 10,16 * * 1-5"_s << utc(2026, 12, 18, 17, 0)
                                                 << utc(2026, 12, 21, 10, 0) << utc(2026, 12, 18, 16, 0);
        QTest::newRow("step") << u"*/15 * * * *"_s << utc(2026, 12, 18, 9, 7) << utc(2026, 12, 18, 9, 15)
                              << utc(2026, 12, 18, 9, 0);
        QTest::newRow("Sunday as 7") << u"0 12 * * 7"_s << utc(2026, 12, 18, 0, 0) << utc(2026, 12, 20, 12, 0)
                                     << utc(2026, 12, 13, 12, 0);
        QTest::newRow("either day field") << u"0 9 1 * 1"_s << utc(2026, 12, 18, 0, 0) << utc(2026, 12, 21, 9, 0)
                                          << utc(2026, 12, 14, 9, 0);
        QTest::newRow("leap day") << u"0 0 29 2 *"_s << utc(2026, 12, 18, 0, 0) << utc(2028, 2, 29, 0, 0)
                                  << utc(2024, 2, 29, 0, 0);
        QTest::newRow("minute out of range") << u"61 * * * *"_s << utc(2026, 12, 18, 0, 0) << QDateTime()
                                             << QDateTime();
        QTest::newRow("too few fields") << u"* * *"_s << utc(2026, 12, 18, 0, 0) << QDateTime() << QDateTime();
        QTest::newRow("reversed range") << u"0 9 * * 5-1"_s << utc(2026, 12, 18, 0, 0) << QDateTime() << QDateTime();
    }

    void cronSchedule()
    {
        QFETCH(QString, expression);
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, next);
        QFETCH(QDateTime, last);

        const auto schedule = devbridge::CronSchedule::parse(expression);
        QCOMPARE(schedule.has_value(), next.isValid());
        if (!schedule)
            return;
        QCOMPARE(schedule->nextAfter(time).value_or(QDateTime()), next);
        QCOMPARE(schedule->lastAtOrBefore(time).value_or(QDateTime()), last);
    }
};

QTEST_MAIN(TestDevBridge)
#include "tst_devbridge.moc"
