/*
 * Connects HTTP requests for documents, rules and specialists to the Store and the
 * DocumentLibrary. Handlers check the request, make one change or lookup, and turn its outcome
 * into a JSON reply or an error status. Documents go through the library, which also looks after
 * their bytes, while rules and specialists are read and changed in the Store directly.
 */
#include "documentlibrary.h"
#include "multipart.h"
#include "router.h"
#include "routes.h"
#include "store.h"

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

ApiReply upload(DocumentLibrary &documents, const ApiRequest &request)
{
    QString error;
    const auto parts = parseFormData(request.headers.value("content-type"), request.body, &error);
    if (!parts)
        return ApiReply::error(400, error);
    // The first part named "file" is used; further ones are ignored.
    const auto file = std::find_if(parts->cbegin(), parts->cend(),
                                   [](const FormPart &part) { return part.name == "file"; });
    if (file == parts->cend())
        return ApiReply::error(400, u"the form has no field named file"_s);
    if (!file->fileName || DocumentLibrary::storedName(*file->fileName).trimmed().isEmpty())
        return ApiReply::error(400, u"the file has no name"_s);
    // Exactly 20 MiB is still accepted.
    if (file->data.size() > DocumentLibrary::maxUploadBytes)
        return ApiReply::error(413, u"the file is larger than 20 MiB"_s);
    const std::optional<QString> name = documents.add(*file->fileName, file->data);
    if (!name)
        return ApiReply::error(500, u"the file could not be stored"_s);
    // Returns the stored name, which may differ from the uploaded one and is what the other
    // document routes expect.
    return ApiReply::json(QJsonObject{{u"name"_s, *name}, {u"size"_s, file->data.size()}});
}

ApiReply documentText(const DocumentLibrary &documents, const QString &name)
{
    const DocumentLibrary::TextLookup lookup = documents.text(name);
    switch (lookup.status) {
    case DocumentLibrary::TextStatus::Found:
        return ApiReply::json(QJsonObject{{u"text"_s, lookup.text}});
    case DocumentLibrary::TextStatus::Unsupported:
        return ApiReply::error(415, u"unsupported"_s);
    case DocumentLibrary::TextStatus::Unknown:
        // Leaves the switch for the 404 below, which also answers for a listed document whose
        // bytes cannot be read.
        break;
    }
    return ApiReply::error(404, u"unknown document"_s);
}

ApiReply removeRule(Store &store, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    // Checked first because toString() turns a non-string into an empty string, which would then
    // be looked up as a pattern.
    if (!body.object.value(u"pattern").isString())
        return ApiReply::error(400, u"pattern must be a string"_s);
    // Patterns are compared exactly as stored: "ls *" and "ls  *" are different rules.
    const QString pattern = body.object.value(u"pattern").toString();
    QJsonArray rules = store.array(Collection::Rules);
    const auto it = std::find(rules.begin(), rules.end(), QJsonValue(pattern));
    if (it == rules.end())
        return ApiReply::error(404, u"no such rule"_s);
    // Removes the first match from a local array; the Store changes with the replace() that
    // follows. A duplicate of the rule would stay.
    rules.erase(it);
    store.replace(Collection::Rules, rules);
    return ApiReply::ok();
}

ApiReply removeSpecialist(Store &store, const QString &id)
{
    return store.removeById(Collection::Specialists, id) ? ApiReply::ok()
                                                         : ApiReply::error(404, u"unknown specialist"_s);
}

} // namespace

// The handlers capture `store` and `documents` by reference, so both must outlive the router's use
// of them. param(0) is the first placeholder in the path.
void registerKnowledgeRoutes(Router &router, Store &store, DocumentLibrary &documents)
{
    router.add("GET", u"/documents"_s, [&documents](const ApiRequest &) {
        return ApiReply::json(QJsonObject{{u"documents"_s, documents.list()}});
    });
    router.add("POST", u"/documents"_s, [&documents](const ApiRequest &request) {
        return upload(documents, request);
    });
    router.add("GET", u"/documents/{name}/text"_s, [&documents](const ApiRequest &request) {
        return documentText(documents, request.param(0));
    });
    router.add("DELETE", u"/documents/{name}"_s, [&documents](const ApiRequest &request) {
        return documents.remove(request.param(0)) ? ApiReply::ok() : ApiReply::error(404, u"unknown document"_s);
    });

    router.add("GET", u"/rules"_s, [&store](const ApiRequest &) {
        return ApiReply::json(QJsonObject{{u"rules"_s, store.array(Collection::Rules)}});
    });
    // The pattern travels in the JSON body, so its spaces, slashes and asterisks need no path
    // encoding.
    router.add("POST", u"/rules/remove"_s, [&store](const ApiRequest &request) { return removeRule(store, request); });

    router.add("GET", u"/specialists"_s, [&store](const ApiRequest &) {
        return ApiReply::json(QJsonObject{{u"specialists"_s, store.array(Collection::Specialists)}});
    });
    router.add("DELETE", u"/specialists/{id}"_s, [&store](const ApiRequest &request) {
        return removeSpecialist(store, request.param(0));
    });
}

} // namespace devbridge
