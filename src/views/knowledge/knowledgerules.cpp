/*
 * Sorts and searches memories, checks file endings, shortens text and words the chat requests for
 * the Knowledge view. The functions keep no state, so a result depends on the arguments alone.
 * previewText() and forgetRequest() both cut through firstCharacters(), so neither splits a
 * surrogate pair.
 */
#include "knowledgerules.h"

#include <algorithm>
#include <cmath>

namespace kelvo::knowledge {

QStringList acceptedEndings()
{
    return {QStringLiteral(".pdf"),  QStringLiteral(".txt"),  QStringLiteral(".md"),
            QStringLiteral(".csv"),  QStringLiteral(".json"), QStringLiteral(".yaml"),
            QStringLiteral(".yml"),  QStringLiteral(".log"),  QStringLiteral(".markdown")};
}

bool isAcceptedFile(const QString &fileName)
{
    const QStringList endings = acceptedEndings();
    return std::any_of(endings.cbegin(), endings.cend(),
                       [&](const QString &ending) { return fileName.endsWith(ending, Qt::CaseInsensitive); });
}

bool isBriefing(const MemoryItem &memory)
{
    return memory.key.toLower().startsWith(QLatin1String("briefing"));
}

bool matchesSearch(const MemoryItem &memory, const QString &search)
{
    return (memory.key + u' ' + memory.text).toLower().contains(search.toLower());
}

QString formatSize(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // The comparison is strict: exactly 1,048,576 bytes still falls through to kilobytes, while
    // 1,572,864 bytes reads "1.5 MB".
    if (bytes > mebibyte)
        return QString::number(double(bytes) / mebibyte, 'f', 1) + QStringLiteral(" MB");
    // Halves round away from zero, so 512 bytes give "1 KB" and 511 bytes give "0 KB".
    return QString::number(std::llround(double(bytes) / 1024)) + QStringLiteral(" KB");
}

QString firstCharacters(const QString &text, int count)
{
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken) {
        // Both halves of a surrogate pair are taken together; a lone half, also at the end of the
        // text, counts as one character.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString previewText(const QString &text)
{
    const QString cut = firstCharacters(text, kPreviewCharacters);
    return cut.size() < text.size() ? cut + QStringLiteral("\n\u2026") : text;
}

QString memoryTitle(const MemoryItem &memory)
{
    return memory.key.isEmpty() ? QStringLiteral("note") : memory.key;
}

QString rememberPrefill()
{
    return QStringLiteral("Remember this: ");
}

QString askAboutMemoryPrefill(const MemoryItem &memory)
{
    return QStringLiteral("Tell me more about \"%1\": ").arg(memory.key);
}

QString askAboutDocumentPrefill(const QString &name)
{
    return QStringLiteral("Read the document \"%1\" and ").arg(name);
}

QString forgetRequest(const MemoryItem &memory)
{
    // Both values go into one arg() call, so a "%2" inside the key is not taken for a placeholder.
    return QStringLiteral("Forget this memory: \"%1: %2\"")
        .arg(memory.key, firstCharacters(memory.text, kForgetQuoteCharacters));
}

} // namespace kelvo::knowledge
