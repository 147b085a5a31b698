/*
 * Turns operations of the Bridge's HTTP interface into coroutines that end in a Result. request()
 * fills in address and key from the current settings, call() adds an optional JSON body or
 * upload() a multipart form, and exchange() carries it out. The reply is then judged in one of
 * three ways: done() looks at success alone, decoded() and recordList() insist on a body that
 * parses, and objectOrEmpty() reads leniently so that detailOr() can pass on the server's reason.
 * The methods store nothing in the client, so calls share only the network manager and the
 * settings source.
 */
#include "bridgeclient.h"

#include "httpexchange.h"
#include "jsonread.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMimeDatabase>

namespace kelvo {

namespace {

/// A fixed message such as "Bridge %1", or the transport's own text.
Failure fixed(const HttpReply &reply, const QString &message)
{
    return replyFailure(reply, message);
}

/// The server's `detail` when it sent a non-empty text, else the fixed message.
Failure detailOr(const HttpReply &reply, const QJsonObject &body, const QString &message)
{
    const QString detail = json::stringOr(body.value(QLatin1String("detail")));
    // A transport failure wins over any detail in the body, so what arrived before a connection
    // broke is not shown as the server's answer.
    if (!reply.transportFailed() && !detail.isEmpty())
        return Failure{detail};
    return fixed(reply, message);
}

/// The reply body as JSON; a body that does not decode fails with the decoder's message.
Result<QJsonValue> decoded(const HttpReply &reply)
{
    const auto parsed = json::parse(reply.body);
    // A non-empty error text is the sign of failure. It goes through failure() by name because a
    // QString is itself convertible to QJsonValue and must not be taken for a decoded value.
    if (!parsed.error.isEmpty())
        return Result<QJsonValue>::failure(parsed.error);
    return parsed.value;
}

// Success is checked before decoding, so an error reply with an HTML page gives the fixed message
// and not a JSON parse error. Without a member name the body itself is the list; with "items" the
// list is taken from inside an object such as {"items": [...]}.
template <typename Record>
Result<QList<Record>> recordList(const HttpReply &reply, const QString &message, const char *member = nullptr)
{
    if (!reply.ok())
        return fixed(reply, message);
    const auto body = decoded(reply);
    if (!body.ok())
        return body.error();
    return readList<Record>(member ? json::object(body.value()).value(QLatin1String(member)) : body.value());
}

// For requests whose success carries nothing the caller needs: the body is never looked at, so an
// empty or non-JSON one still counts as done.
Result<> done(const HttpReply &reply, const QString &message)
{
    if (!reply.ok())
        return fixed(reply, message);
    return {};
}


/// Quotes a file name for a Content-Disposition header the way browsers do.
QByteArray dispositionFileName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    // A raw quote would end the filename parameter early, and a CR or LF would break the header
    // line. For example, a"b.txt is sent as a%22b.txt. A percent sign already in the name is left
    // as it is.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// Builds the headers only; the caller still has to attach the content with setBody() or
// setBodyDevice(). The field name goes in unescaped, so it must be a plain literal like the
// "audio" and "file" used below.
QHttpPart filePart(const QByteArray &field, const QString &fileName, const QString &mediaType)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"" + field + "\"; filename=\"" + dispositionFileName(fileName) + "\""));
    if (!mediaType.isEmpty())
        part.setHeader(QNetworkRequest::ContentTypeHeader, mediaType.toUtf8());
    return part;
}

} // namespace

// QNetworkAccessManager cannot be copied, so the client refers to the caller's object, which has
// to outlive the client and its running calls.
BridgeClient::BridgeClient(QNetworkAccessManager &network, SettingsSource settings)
    : m_network(network)
    , m_settings(std::move(settings))
{
}

HttpRequest BridgeClient::request(Method method, const QString &path) const
{
    // The settings are asked for on each request, so a changed address or key applies from the
    // next call on. Taking them once here keeps the address and the key from the same reading.
    const Settings settings = m_settings();
    HttpRequest request;
    request.method = verb(method);
    request.url = joinUrl(bridgeBaseUrl(settings), path);
    request.apiKey = settings.apiKey;
    return request;
}

QCoro::Task<HttpReply> BridgeClient::call(Method method, QString path, std::optional<QJsonObject> body)
{
    HttpRequest outgoing = request(method, path);
    // This tests whether a body was given, not whether it has members: an empty object is still
    // sent as {}, while no argument sends no JSON at all.
    if (body)
        outgoing.json = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return exchange(m_network, std::move(outgoing));
}

// Always a POST. This is not a coroutine: onProgress is read before the function returns, so the
// reference need not outlive the call. Callers allocate the multipart with new and do not touch it
// again after handing it over.
QCoro::Task<HttpReply> BridgeClient::upload(QString path, QHttpMultiPart *multipart,
                                            const std::function<void(qint64, qint64)> &onProgress)
{
    HttpRequest outgoing = request(Method::Post, path);
    outgoing.multipart = multipart;
    outgoing.uploadProgress = onProgress;
    return exchange(m_network, std::move(outgoing));
}

QCoro::Task<Result<StateSnapshot>> BridgeClient::fetchState(bool force)
{
    const HttpReply reply = co_await call(Method::Get, force ? QStringLiteral("/state?refresh=1") : QStringLiteral("/state"));
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("Bridge %1"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    co_return StateSnapshot(json::object(body.value()));
}

QCoro::Task<Result<AppConfig>> BridgeClient::fetchAppConfig()
{
    const HttpReply reply = co_await call(Method::Get, QStringLiteral("/appconfig"));
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("Config %1"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    co_return AppConfig(json::object(body.value()));
}

// Sends the whole document, not the differences. Start from a fetched AppConfig: a
// default-constructed one would send only the members set on it since.
QCoro::Task<Result<>> BridgeClient::saveAppConfig(AppConfig config)
{
    co_return done(co_await call(Method::Put, QStringLiteral("/appconfig"), config.toJson()),
                   QStringLiteral("Config opslaan %1"));
}

QCoro::Task<Result<QString>> BridgeClient::transcribe(QByteArray audio, QString mediaType)
{
    // The form needs a file name although the audio comes from memory, so one is derived from the
    // media type by substring. "audio/webm;codecs=opus" gives a.webm, "audio/mp4" gives a.m4a, and
    // anything else, an empty type included, gives a.wav.
    const QString fileName = mediaType.contains(QLatin1String("webm")) ? QStringLiteral("a.webm")
        : mediaType.contains(QLatin1String("mp4"))                     ? QStringLiteral("a.m4a")
                                                                       : QStringLiteral("a.wav");
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part = filePart("audio", fileName, mediaType);
    part.setBody(audio);
    multipart->append(part);

    const HttpReply reply = co_await upload(QStringLiteral("/stt"), multipart);
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("STT %1"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    // A transcript of nothing but whitespace is trimmed to an empty text and still counts as
    // success, so callers have to expect an empty result.
    co_return json::stringOr(json::object(body.value()).value(QLatin1String("text"))).trimmed();
}

QCoro::Task<Result<QByteArray>> BridgeClient::synthesizeSpeech(QString text)
{
    const QJsonObject body{{QStringLiteral("text"), text}};
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/tts"), body);
    // A successful body is returned as raw bytes without decoding; only a refusal is read as JSON,
    // to find its detail.
    if (reply.ok())
        co_return reply.body;
    co_return detailOr(reply, json::objectOrEmpty(reply.body), QStringLiteral("TTS %1"));
}

QCoro::Task<Result<BridgeClient::SourceAdded>> BridgeClient::addSource(SourceForm form)
{
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/sources"), form.toJson());
    // Read before the status check because both outcomes use it: a refusal for its detail, a
    // success for id and detail. A body that does not parse cannot fail the call here, unlike with
    // decoded().
    const QJsonObject body = json::objectOrEmpty(reply.body);
    if (!reply.ok())
        co_return detailOr(reply, body, QStringLiteral("Adding failed (%1)"));
    co_return SourceAdded{json::stringOr(body.value(QLatin1String("id"))),
                          json::stringOr(body.value(QLatin1String("detail")))};
}

QCoro::Task<Result<QString>> BridgeClient::testSource(QString id)
{
    // The id is encoded so that it stays one path segment; a slash in it would otherwise change
    // which route is meant.
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/sources/%1/test").arg(encodePathSegment(id)));
    const QJsonObject body = json::objectOrEmpty(reply.body);
    if (!reply.ok())
        co_return detailOr(reply, body, QStringLiteral("Test failed (%1)"));
    co_return json::stringOr(body.value(QLatin1String("detail")));
}

QCoro::Task<Result<>> BridgeClient::removeSource(QString id)
{
    co_return done(co_await call(Method::Delete, QStringLiteral("/sources/%1").arg(encodePathSegment(id))),
                   QStringLiteral("Removal failed (%1)"));
}

QCoro::Task<Result<QList<Automation>>> BridgeClient::listAutomations()
{
    co_return recordList<Automation>(co_await call(Method::Get, QStringLiteral("/cron")), QStringLiteral("Werk %1"));
}

QCoro::Task<Result<>> BridgeClient::automationAction(QString id, QString action)
{
    // Both values go into a single arg() call, which replaces the markers in one pass. Chained
    // calls would search the inserted id again: with an id encoded as a%2Fb, the second call would
    // also replace the %2 inside it.
    const HttpReply reply = co_await call(
        Method::Post, QStringLiteral("/cron/%1/%2").arg(encodePathSegment(id), encodePathSegment(action)));
    // The action's name opens the message, so "run" gives "run failed (%1)", with %1 still open
    // for done() to pass on.
    co_return done(reply, action + QStringLiteral(" failed (%1)"));
}

QCoro::Task<Result<QList<CatalogEntry>>> BridgeClient::fetchCatalog()
{
    co_return recordList<CatalogEntry>(co_await call(Method::Get, QStringLiteral("/mcp")), QStringLiteral("Catalog %1"));
}

QCoro::Task<Result<>> BridgeClient::installIntegration(QString name, QJsonObject keys)
{
    // The keys are nested under one member, so {"A": "x"} is sent as {"keys": {"A": "x"}}.
    const QJsonObject body{{QStringLiteral("keys"), keys}};
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/mcp/%1/install").arg(encodePathSegment(name)), body);
    if (!reply.ok())
        co_return detailOr(reply, json::objectOrEmpty(reply.body), QStringLiteral("Install failed (%1)"));
    co_return Result<>();
}

QCoro::Task<Result<>> BridgeClient::removeIntegration(QString name)
{
    co_return done(co_await call(Method::Delete, QStringLiteral("/mcp/%1").arg(encodePathSegment(name))),
                   QStringLiteral("Removal failed (%1)"));
}

QCoro::Task<Result<>> BridgeClient::loginIntegration(QString name)
{
    co_return done(co_await call(Method::Post, QStringLiteral("/mcp/%1/login").arg(encodePathSegment(name))),
                   QStringLiteral("Login failed (%1)"));
}

QCoro::Task<Result<QList<RunRecord>>> BridgeClient::listRuns(int days)
{
    co_return recordList<RunRecord>(co_await call(Method::Get, QStringLiteral("/runs?days=%1").arg(days)),
                                    QStringLiteral("Runs %1"));
}

QCoro::Task<Result<QList<Goal>>> BridgeClient::listGoals()
{
    co_return recordList<Goal>(co_await call(Method::Get, QStringLiteral("/goals")), QStringLiteral("Goals %1"));
}

QCoro::Task<Result<QString>> BridgeClient::startGoal(QString text)
{
    const QJsonObject request{{QStringLiteral("text"), text}};
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/goals"), request);
    const QJsonObject body = json::objectOrEmpty(reply.body);
    if (!reply.ok())
        co_return detailOr(reply, body, QStringLiteral("Starting goal failed (%1)"));
    co_return json::stringOr(body.value(QLatin1String("note")));
}

QCoro::Task<Result<>> BridgeClient::goalAction(QString action)
{
    // Here the action travels in the JSON body, so unlike in automationAction() it needs no path
    // encoding.
    const QJsonObject body{{QStringLiteral("action"), action}};
    co_return done(co_await call(Method::Post, QStringLiteral("/goals/action"), body),
                   QStringLiteral("Goal action failed (%1)"));
}

QCoro::Task<Result<QList<MemoryItem>>> BridgeClient::listMemories()
{
    // The list is wrapped in an object, so its member name has to be given; without it
    // recordList() would try to read the object itself as the list.
    co_return recordList<MemoryItem>(co_await call(Method::Get, QStringLiteral("/memories")), QStringLiteral("Memory %1"),
                                     "items");
}

QCoro::Task<Result<QList<DocumentRecord>>> BridgeClient::listDocuments()
{
    co_return recordList<DocumentRecord>(co_await call(Method::Get, QStringLiteral("/documents")),
                                         QStringLiteral("documents failed (%1)"), "documents");
}

QCoro::Task<Result<>> BridgeClient::uploadDocument(QString filePath)
{
    // Passes an empty function as the progress callback and returns the other overload's task
    // directly.
    return uploadDocument(std::move(filePath), {});
}

// Both parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the upload suspends.
QCoro::Task<Result<>> BridgeClient::uploadDocument(QString filePath, std::function<void(qint64, qint64)> onProgress)
{
    // On the heap because the file is read while the request runs and must live as long as the
    // multipart that uses it.
    auto *file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        // The message is built before the delete, since errorString() belongs to the file object.
        // The file has no parent yet, so this early exit must free it by hand. No request has been
        // sent at this point.
        const QString message = QStringLiteral("cannot read %1: %2").arg(QFileInfo(filePath).fileName(), file->errorString());
        delete file;
        co_return Result<>::failure(message);
    }
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Only the last part of the path is sent, so /home/me/report.pdf goes out as report.pdf and
    // the local folder stays private to this machine.
    QHttpPart part = filePart("file", QFileInfo(filePath).fileName(),
                              QMimeDatabase().mimeTypeForFile(filePath).name());
    // The part reads from the open file instead of holding its content in memory. setBodyDevice()
    // does not take ownership, which is why the next step makes the multipart the file's parent:
    // deleting the multipart then closes and frees the file.
    part.setBodyDevice(file);
    file->setParent(multipart);
    multipart->append(part);
    const HttpReply reply = co_await upload(QStringLiteral("/documents"), multipart, onProgress);
    co_return done(reply, QStringLiteral("upload failed (%1)"));
}

QCoro::Task<Result<QString>> BridgeClient::fetchDocumentText(QString name)
{
    const HttpReply reply = co_await call(Method::Get, QStringLiteral("/documents/%1/text").arg(encodePathSegment(name)));
    // Must come before the ok() check, which would catch 415 (unsupported media type) too and give
    // the general message. failure() is needed by name because a plain QString returned here would
    // count as the document's text.
    if (reply.status == 415)
        co_return Result<QString>::failure(QStringLiteral("no text preview for this file type"));
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("text failed (%1)"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    co_return json::stringOr(json::object(body.value()).value(QLatin1String("text")));
}

QCoro::Task<Result<>> BridgeClient::deleteDocument(QString name)
{
    co_return done(co_await call(Method::Delete, QStringLiteral("/documents/%1").arg(encodePathSegment(name))),
                   QStringLiteral("delete failed (%1)"));
}

QCoro::Task<Result<QStringList>> BridgeClient::listRules()
{
    const HttpReply reply = co_await call(Method::Get, QStringLiteral("/rules"));
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("rules failed (%1)"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    QStringList rules;
    for (const auto &rule : json::array(json::object(body.value()).value(QLatin1String("rules")))) {
        // Entries that are not strings are skipped instead of failing the whole list: ["a", 3,
        // "b"] gives a and b.
        if (rule.isString())
            rules.append(rule.toString());
    }
    co_return rules;
}

QCoro::Task<Result<>> BridgeClient::removeRule(QString pattern)
{
    const QJsonObject body{{QStringLiteral("pattern"), pattern}};
    co_return done(co_await call(Method::Post, QStringLiteral("/rules/remove"), body),
                   QStringLiteral("remove failed (%1)"));
}

QCoro::Task<Result<QList<SpecialistEntry>>> BridgeClient::listSpecialists()
{
    co_return recordList<SpecialistEntry>(co_await call(Method::Get, QStringLiteral("/specialists")),
                                          QStringLiteral("specialists failed (%1)"), "specialists");
}

QCoro::Task<Result<>> BridgeClient::deleteSpecialist(QString id)
{
    co_return done(co_await call(Method::Delete, QStringLiteral("/specialists/%1").arg(encodePathSegment(id))),
                   QStringLiteral("delete failed (%1)"));
}

QCoro::Task<Result<QList<QJsonObject>>> BridgeClient::listMissions()
{
    const HttpReply reply = co_await call(Method::Get, QStringLiteral("/missions"));
    if (!reply.ok())
        co_return fixed(reply, QStringLiteral("Missions %1"));
    const auto body = decoded(reply);
    if (!body.ok())
        co_return body.error();
    // Missions stay raw JSON objects, so members that this client has no type for are still there
    // when one is handed to saveMission(). Entries that are not objects are dropped.
    QList<QJsonObject> missions;
    for (const auto &m : json::array(body.value())) {
        if (m.isObject())
            missions.append(m.toObject());
    }
    co_return missions;
}

QCoro::Task<Result<QJsonObject>> BridgeClient::createMission(QString brief, QString business)
{
    const QJsonObject request{{QStringLiteral("brief"), brief}, {QStringLiteral("business"), business}};
    const HttpReply reply = co_await call(Method::Post, QStringLiteral("/missions"), request);
    const QJsonObject body = json::objectOrEmpty(reply.body);
    if (!reply.ok())
        co_return detailOr(reply, body, QStringLiteral("Creating mission failed (%1)"));
    co_return body;
}

QCoro::Task<Result<>> BridgeClient::saveMission(QJsonObject mission)
{
    // The id has to be read before it is removed, as it names the mission in the path. {"id":
    // "m1", "created": 5, "brief": "x"} becomes a PUT to /missions/m1 with {"brief": "x"}. The
    // parameter is a copy, so the caller's object keeps both members.
    const QString id = json::stringOr(mission.value(QLatin1String("id")));
    mission.remove(QLatin1String("id"));
    mission.remove(QLatin1String("created"));
    co_return done(co_await call(Method::Put, QStringLiteral("/missions/%1").arg(encodePathSegment(id)), mission),
                   QStringLiteral("Saving mission failed (%1)"));
}

QCoro::Task<Result<>> BridgeClient::deleteMission(QString id)
{
    co_return done(co_await call(Method::Delete, QStringLiteral("/missions/%1").arg(encodePathSegment(id))),
                   QStringLiteral("Deleting mission failed (%1)"));
}

QCoro::Task<Result<QJsonObject>> BridgeClient::fetchRoleTemplates()
{
    const HttpReply reply = co_await call(Method::Get, QStringLiteral("/operator/roles"));
    // Read leniently and before the status check, as in createMission(): the same object supplies
    // the refusal's detail or is itself the result.
    const QJsonObject body = json::objectOrEmpty(reply.body);
    if (!reply.ok())
        co_return detailOr(reply, body, QStringLiteral("Operator roles %1"));
    co_return body;
}

} // namespace kelvo
