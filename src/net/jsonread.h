#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Tolerant readers for documents that come from the servers: a member that is absent or
// of the wrong type reads as absent, never as a crash or a made-up value.
namespace kelvo::json {

/// The member at a dotted path ("today.current.stars"); Undefined when any step is missing.
QJsonValue at(const QJsonObject &object, QStringView dottedPath);

std::optional<QString> string(const QJsonValue &value);
std::optional<double> number(const QJsonValue &value);
/// A JSON number with no fractional part that fits in 64 bits.
std::optional<qint64> integer(const QJsonValue &value);
std::optional<bool> boolean(const QJsonValue &value);
QJsonArray array(const QJsonValue &value);
/// Truthiness as the servers' own scripts see it: absent, null, false, 0 and "" are false.
bool truthy(const QJsonValue &value);
QJsonObject object(const QJsonValue &value);

inline QString stringOr(const QJsonValue &value, const QString &fallback = {})
{
    return string(value).value_or(fallback);
}

/// Parses UTF-8 JSON text. Returns the decoder's message on failure.
struct Parsed {
    QJsonValue value;
    QString error; // empty when parsing succeeded
};
Parsed parse(const QByteArray &text);

/// A body as an object: not JSON or not an object gives the empty object.
QJsonObject objectOrEmpty(const QByteArray &text);

} // namespace kelvo::json
