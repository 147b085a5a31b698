#include "speechsplit.h"

#include <algorithm>

namespace kelvo {

namespace {

constexpr qsizetype minClauseChars = 16;
constexpr int wordsForEarlyPiece = 10;

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?';
}

bool isClauseMark(QChar c)
{
    return c == u',' || c == u';' || c == u':';
}

/// Markdown marks are not read aloud: each becomes a blank.
QString cleaned(QString piece)
{
    for (QChar &c : piece) {
        if (c == u'*' || c == u'_' || c == u'`' || c == u'#' || c == u'>' || c == u'-')
            c = u' ';
    }
    return piece.trimmed();
}

/// The early cut of text that has no sentence end yet: the length of the piece and where
/// the rest starts, or nothing.
std::optional<std::pair<qsizetype, qsizetype>> earlyCut(const QString &text)
{
    for (qsizetype i = minClauseChars - 1; i + 1 < text.size(); ++i) {
        if (isClauseMark(text[i]) && text[i + 1].isSpace())
            return std::pair{i + 1, i + 2};
    }

    qsizetype pos = 0;
    for (int word = 1; word <= wordsForEarlyPiece; ++word) {
        const qsizetype wordStart = pos;
        while (pos < text.size() && !text[pos].isSpace())
            ++pos;
        if (pos == wordStart || pos == text.size())
            return std::nullopt; // text starts with white space, or ends inside a word
        if (word == wordsForEarlyPiece)
            return std::pair{pos, pos + 1};
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
    }
    return std::nullopt;
}

void appendSpeakable(QStringList &pieces, const QString &raw)
{
    const QString speakable = cleaned(raw);
    if (speakable.size() >= 2)
        pieces.append(speakable);
}

} // namespace

SpeechCut splitForSpeech(const QString &text, bool final, bool early)
{
    QStringList raw;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool lineEnd = text[i] == u'\n';
        const bool sentenceEnd = isSentenceEnd(text[i]) && i + 1 < text.size() && text[i + 1].isSpace();
        if (lineEnd || sentenceEnd) {
            raw.append(text.sliced(pieceStart, i + 1 - pieceStart));
            pieceStart = i + 1;
        }
    }
    QString rest = text.sliced(pieceStart);

    if (early && !final && raw.isEmpty()) {
        if (const auto cut = earlyCut(text)) {
            raw.append(text.first(cut->first));
            rest = text.sliced(cut->second);
        }
    }
    if (final && !rest.trimmed().isEmpty()) {
        raw.append(rest);
        rest.clear();
    }

    SpeechCut result;
    result.rest = rest;
    for (const QString &piece : std::as_const(raw))
        appendSpeakable(result.pieces, piece);
    return result;
}

QStringList SpeechSplitter::feed(const QString &delta, bool early)
{
    m_text += delta;
    QStringList pieces;
    const qsizetype size = m_text.size();
    qsizetype pieceStart = m_start;
    qsizetype i = m_scanned;
    for (; i < size; ++i) {
        const QChar c = m_text.at(i);
        bool cut = c == u'\n';
        if (!cut && isSentenceEnd(c)) {
            if (i + 1 == size)
                break; // whether it ends a sentence depends on what comes next
            cut = m_text.at(i + 1).isSpace();
        }
        if (cut) {
            appendSpeakable(pieces, m_text.sliced(pieceStart, i + 1 - pieceStart));
            pieceStart = i + 1;
        }
    }
    m_scanned = i;

    if (pieceStart != m_start) {
        dropFront(pieceStart);
    } else if (early) {
        // Only a rest without any sentence or line end may be cut early.
        if (const qsizetype end = earlyCutEnd(); end >= 0) {
            appendSpeakable(pieces, m_text.sliced(m_start, end));
            dropFront(m_start + end + 1); // the blank after the piece goes with it
        }
    }
    return pieces;
}

QStringList SpeechSplitter::finish()
{
    const QStringList pieces = splitForSpeech(rest(), true, false).pieces;
    clear();
    return pieces;
}

void SpeechSplitter::clear()
{
    *this = SpeechSplitter();
}

qsizetype SpeechSplitter::earlyCutEnd()
{
    const QChar *text = m_text.constData() + m_start;
    const qsizetype size = m_text.size() - m_start;

    // A clause mark anywhere wins over ten words, as in earlyCut().
    qsizetype i = std::max(m_clauseScanned, minClauseChars - 1);
    for (; i + 1 < size; ++i) {
        if (isClauseMark(text[i]) && text[i + 1].isSpace())
            return i + 1;
    }
    m_clauseScanned = i;

    if (size == 0 || text[0].isSpace())
        return -1;
    for (qsizetype pos = m_wordsScanned; pos < size; ++pos) {
        const bool blank = text[pos].isSpace();
        if (blank && !m_inGap) {
            if (++m_words == wordsForEarlyPiece)
                return pos;
            m_inGap = true;
        } else if (!blank && m_inGap) {
            m_inGap = false;
        }
    }
    m_wordsScanned = size;
    return -1;
}

void SpeechSplitter::dropFront(qsizetype newStart)
{
    m_start = newStart;
    m_scanned = std::max(m_scanned, m_start);
    m_clauseScanned = 0;
    m_wordsScanned = 0;
    m_words = 0;
    m_inGap = false;
    // Dropping the front only once it is most of the text keeps appends cheap on average.
    constexpr qsizetype minDrop = 4096;
    if (m_start >= minDrop && m_start * 2 >= m_text.size()) {
        m_text.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
}

} // namespace kelvo
