#include "records.h"

#include "jsonread.h"

namespace kelvo {

namespace {
QString str(const QJsonObject &o, const char *name)
{
    return json::stringOr(o.value(QLatin1String(name)));
}

QStringList strings(const QJsonObject &o, const char *name)
{
    QStringList list;
    for (const auto &v : json::array(o.value(QLatin1String(name)))) {
        if (v.isString())
            list.append(v.toString());
    }
    return list;
}
} // namespace

Automation Automation::fromJson(const QJsonObject &o)
{
    return {str(o, "id"), str(o, "name"), str(o, "schedule"), json::boolean(o.value(QLatin1String("enabled"))),
            str(o, "next_run"), str(o, "last_run"), str(o, "last_status"), o};
}

RunRecord RunRecord::fromJson(const QJsonObject &o)
{
    return {str(o, "name"), str(o, "status"), str(o, "start"), json::integer(o.value(QLatin1String("dur"))),
            str(o, "error"), o};
}

Goal Goal::fromJson(const QJsonObject &o)
{
    return {str(o, "goal"), str(o, "status"), json::integer(o.value(QLatin1String("turns_used"))),
            json::integer(o.value(QLatin1String("max_turns"))), o};
}

MemoryItem MemoryItem::fromJson(const QJsonObject &o)
{
    return {str(o, "key"), str(o, "text"), o};
}

DocumentRecord DocumentRecord::fromJson(const QJsonObject &o)
{
    return {str(o, "name"), str(o, "kind"), json::integer(o.value(QLatin1String("size"))), o};
}

SpecialistEntry SpecialistEntry::fromJson(const QJsonObject &o)
{
    return {str(o, "id"), str(o, "name"), str(o, "desc"), strings(o, "palette"), o};
}

CatalogEntry CatalogEntry::fromJson(const QJsonObject &o)
{
    return {str(o, "name"), str(o, "description"), json::boolean(o.value(QLatin1String("installed"))).value_or(false),
            strings(o, "needs"), str(o, "auth"), o};
}

SourceRecord SourceRecord::fromJson(const QJsonObject &o)
{
    return {str(o, "id"), str(o, "name"), str(o, "type"), str(o, "status"), str(o, "detail"), str(o, "business"), o};
}

QJsonObject SourceForm::toJson() const
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("business"), business},
            {QStringLiteral("admin_url"), adminUrl},
            {QStringLiteral("base_url"), baseUrl},
            {QStringLiteral("header_name"), headerName},
            {QStringLiteral("header_value"), headerValue},
            {QStringLiteral("account"), account}};
}

QString storedDocumentName(const QString &fileName)
{
    constexpr qsizetype maxLength = 120;
    QString stored;
    // Characters, not UTF-16 units, as the Bridge counts them: an emoji becomes one "_".
    for (const char32_t c : fileName.toUcs4()) {
        if (stored.size() == maxLength)
            break;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                          || c == '.' || c == '-' || c == ' ' || c == '(' || c == ')';
        stored += kept ? QChar(char16_t(c)) : QChar(u'_');
    }
    return stored;
}

} // namespace kelvo
