/*
 * Reads JSON without assuming its shape: a value of the wrong type becomes nullopt or an empty
 * container and is not converted. Callers can therefore chain lookups through absent parts and
 * check once at the end. Bad text is reported by parse() alone.
 */
#include "jsonread.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace kelvo::json {

QJsonValue at(const QJsonObject &object, QStringView dottedPath)
{
    QJsonValue current = object;
    for (const auto part : dottedPath.split(u'.')) {
        if (!current.isObject())
            return QJsonValue(QJsonValue::Undefined);
        // A missing key yields Undefined, which is no object, so the next round ends the walk. For
        // {"a":5} the path "a.b" gives Undefined.
        current = current.toObject().value(part);
    }
    return current;
}

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The bound lies just below 2^53, up to which a double holds each whole number exactly, so the
    // cast stays exact and in range. 3.0 gives 3; 3.5 gives nullopt.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

bool truthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        // Empty containers count as true, unlike an empty string; null and undefined fall through
        // to false.
        return true;
    default:
        return false;
    }
}

QJsonArray array(const QJsonValue &value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonObject object(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

Parsed parse(const QByteArray &text)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(text, &error);
    // Qt's reader refuses a bare scalar at the top level, so a document that parsed is an
    // array or an object.
    if (error.error != QJsonParseError::NoError)
        return {QJsonValue(), error.errorString()};
    return {document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), {}};
}

QJsonObject objectOrEmpty(const QByteArray &text)
{
    // After a parse error the value is null, so bad text and a top-level array both give an empty
    // object.
    return object(parse(text).value);
}

} // namespace kelvo::json
