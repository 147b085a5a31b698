#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

/// Turns the body of a server-sent event stream, fed in whatever chunks the network
/// delivers, into the JSON objects of its "data:" lines, in order. It keeps at most one
/// incomplete line; a line longer than the cap fails the read instead of growing memory.
///
/// Lines are cut on the raw bytes: a line feed never occurs inside a UTF-8 sequence, so
/// a character split across chunks is whole again by the time its line is complete.
class SseLineReader {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = 8 * 1024 * 1024;

    explicit SseLineReader(qsizetype maxLineBytes = kDefaultMaxLineBytes);

    /// The objects of the lines this chunk completed. Lines that are not "data:", and
    /// payloads that are not a JSON object, are skipped.
    QList<QJsonObject> feed(QByteArrayView chunk);

    /// The framing alone: calls onLine with every line this chunk completed (without its
    /// line feed), in order. The views are valid only during the call.
    void feedLines(QByteArrayView chunk, const std::function<void(QByteArrayView line)> &onLine);

    /// Set once a line grew past the cap; the reader takes nothing more after that.
    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }

private:
    QByteArray m_buffer;        ///< the incomplete last line
    qsizetype m_maxLineBytes;
    QString m_error;
};

/// The JSON object of one "data:" line, or nothing for any other line.
std::optional<QJsonObject> dataLineObject(QByteArrayView line);

} // namespace kelvo
