#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace kelvo {

/// Turns the body of a server-sent event stream, fed in whatever chunks the network
/// delivers, into the JSON objects of its "data:" lines, in order. It keeps at most one
/// incomplete line; a line longer than the cap fails the read instead of growing memory.
class SseLineReader {
public:
    static constexpr qsizetype kDefaultMaxLineChars = 8 * 1024 * 1024;

    explicit SseLineReader(qsizetype maxLineChars = kDefaultMaxLineChars);

    /// The objects of the lines this chunk completed. Lines that are not "data:", and
    /// payloads that are not a JSON object, are skipped.
    QList<QJsonObject> feed(const QByteArray &chunk);

    /// Set once a line grew past the cap; the reader takes nothing more after that.
    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
    qsizetype m_maxLineChars;
    QString m_error;
};

} // namespace kelvo
