#pragma once

#include "records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the Knowledge view that do not depend on a screen: where a memory is filed,
// what a search keeps, how sizes and previews read, and the texts that start chat turns.
namespace kelvo::knowledge {

/// At most this many entries are listed; the section line still counts them all.
inline constexpr int kMaxListedEntries = 60;
/// A document's preview shows this many characters, then a line with "…".
inline constexpr int kPreviewCharacters = 4000;
/// "FORGET" quotes this many characters of the memory's text.
inline constexpr int kForgetQuoteCharacters = 90;

/// The endings the file chooser offers and a drop accepts.
QStringList acceptedEndings();
/// Whether a file name ends in one of the accepted endings (any case).
bool isAcceptedFile(const QString &fileName);

/// A memory belongs to Briefings when its key, lower-cased, begins with "briefing".
bool isBriefing(const MemoryItem &memory);
/// Whether the key, a space and the text, lower-cased, contain the search text lower-cased.
bool matchesSearch(const MemoryItem &memory, const QString &search);

/// "1.5 MB" above 1,048,576 bytes, else the whole number of kilobytes, rounded: "1024 KB".
QString formatSize(qint64 bytes);
/// The first 4,000 characters, then a line break and "…" when the text is longer.
QString previewText(const QString &text);
/// The first `count` characters; a character outside the basic plane counts as one.
QString firstCharacters(const QString &text, int count);

/// The title of a memory: its key, or "note" for an empty one.
QString memoryTitle(const MemoryItem &memory);

// Chat texts of the entry actions.
QString rememberPrefill();
QString askAboutMemoryPrefill(const MemoryItem &memory);
QString askAboutDocumentPrefill(const QString &name);
QString forgetRequest(const MemoryItem &memory);

} // namespace kelvo::knowledge
