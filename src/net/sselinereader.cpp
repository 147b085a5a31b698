#include "sselinereader.h"

#include "jsonread.h"

namespace kelvo {

SseLineReader::SseLineReader(qsizetype maxLineChars)
    : m_maxLineChars(maxLineChars)
{
}

QList<QJsonObject> SseLineReader::feed(const QByteArray &chunk)
{
    QList<QJsonObject> events;
    if (failed())
        return events;

    m_buffer += m_decoder.decode(chunk);
    qsizetype start = 0;
    for (qsizetype end = m_buffer.indexOf(u'\n'); end >= 0; end = m_buffer.indexOf(u'\n', start)) {
        const QStringView line = QStringView(m_buffer).sliced(start, end - start);
        start = end + 1;
        if (!line.startsWith(u"data:"))
            continue;
        const auto parsed = json::parse(line.sliced(5).trimmed().toUtf8());
        if (parsed.error.isEmpty() && parsed.value.isObject())
            events.append(parsed.value.toObject());
    }
    m_buffer.remove(0, start);

    if (m_buffer.size() > m_maxLineChars) {
        m_error = QStringLiteral("event stream line longer than %1 characters").arg(m_maxLineChars);
        m_buffer.clear();
    }
    return events;
}

} // namespace kelvo
