#include "sselinereader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace kelvo {

std::optional<QJsonObject> dataLineObject(QByteArrayView line)
{
    if (!line.startsWith("data:"))
        return std::nullopt;
    const QByteArrayView payload = line.sliced(5).trimmed();
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The slow way for the rare line that needs it: invalid UTF-8 is read as U+FFFD,
        // and blanks outside ASCII (a no-break space, say) are trimmed too.
        const QByteArray text = QString::fromUtf8(payload).trimmed().toUtf8();
        if (text == payload)
            return std::nullopt;
        document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

SseLineReader::SseLineReader(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

QList<QJsonObject> SseLineReader::feed(QByteArrayView chunk)
{
    QList<QJsonObject> events;
    feedLines(chunk, [&events](QByteArrayView line) {
        if (auto object = dataLineObject(line))
            events.append(std::move(*object));
    });
    return events;
}

void SseLineReader::feedLines(QByteArrayView chunk, const std::function<void(QByteArrayView line)> &onLine)
{
    if (failed())
        return;

    // Complete lines are read straight from the chunk; only the piece after the last
    // line feed is copied into the buffer. The first line feed of the chunk completes
    // the line already buffered.
    const char *data = chunk.data();
    const char *end = data + chunk.size();
    const char *lineStart = data;
    bool first = true;
    while (lineStart < end) {
        const auto *feedPos = static_cast<const char *>(std::memchr(lineStart, '\n', size_t(end - lineStart)));
        if (!feedPos)
            break;
        QByteArrayView line(lineStart, feedPos - lineStart);
        if (first && !m_buffer.isEmpty()) {
            m_buffer.append(line);
            line = m_buffer;
        }
        first = false;
        onLine(line);
        lineStart = feedPos + 1;
    }
    if (!first)
        m_buffer.clear();
    m_buffer.append(lineStart, end - lineStart);

    if (m_buffer.size() > m_maxLineBytes) {
        m_error = QStringLiteral("event stream line longer than %1 bytes").arg(m_maxLineBytes);
        m_buffer.clear();
    }
}

} // namespace kelvo
