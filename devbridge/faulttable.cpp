/*
 * Keeps injected faults in a map keyed by method and decoded path. Faults arrive through set
 * directly, or as a JSON body that setFromJson checks before calling set, so a rejected body
 * leaves the table unchanged. A lookup removes nothing, so a fault keeps applying until it is
 * replaced or the table is cleared.
 */
#include "faulttable.h"

#include "apitypes.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace devbridge {

void FaultTable::set(const QByteArray &method, const QString &path, const Fault &fault)
{
    // Methods are stored in upper case while find compares its argument as given, so callers must
    // look up "GET", not "get". Setting the same pair again replaces the earlier fault.
    m_faults.insert({method.toUpper(), path}, fault);
}

void FaultTable::clear()
{
    m_faults.clear();
}

std::optional<Fault> FaultTable::find(const QByteArray &method, const QString &path) const
{
    for (const QByteArray &candidate : {method, QByteArray("*")}) {
        const auto it = m_faults.constFind({candidate, path});
        if (it != m_faults.cend())
            return *it;
    }
    return std::nullopt;
}

ApiReply FaultTable::setFromJson(const QByteArray &body)
{
    const JsonBody parsed = parseJsonObject(body);
    if (parsed.error)
        return *parsed.error;
    const QJsonObject &fields = parsed.object;

    const QString path = fields.value(u"path").toString();
    if (!path.startsWith(u'/'))
        return ApiReply::error(400, u"path must be a decoded path starting with /"_s);
    const QString method = fields.value(u"method").toString(u"*"_s);
    // toInt falls back to 0 for a missing field, a string or a fraction, so a quoted "500" counts
    // as status 0.
    const int status = fields.value(u"status").toInt(0);
    const int delayMs = fields.value(u"delayMs").toInt(0);
    if (status != 0 && (status < 100 || status > 599))
        return ApiReply::error(400, u"status must be 0 or 100-599"_s);
    if (delayMs < 0 || delayMs > 600'000)
        return ApiReply::error(400, u"delayMs must be 0-600000"_s);

    Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    const QJsonValue faultBody = fields.value(u"body");
    if (faultBody.isString())
        fault.body = faultBody.toString().toUtf8();
    else if (faultBody.isObject())
        fault.body = QJsonDocument(faultBody.toObject()).toJson(QJsonDocument::Compact);
    else if (faultBody.isArray())
        fault.body = QJsonDocument(faultBody.toArray()).toJson(QJsonDocument::Compact);
    // Without this field the fault keeps the default content type of Fault.
    if (fields.contains(u"contentType"))
        fault.contentType = fields.value(u"contentType").toString().toUtf8();

    set(method.toUtf8(), path, fault);
    return ApiReply::ok();
}

} // namespace devbridge
