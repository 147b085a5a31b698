#include "speechsplit.h"

namespace kelvo {

namespace {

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
    constexpr qsizetype minClauseChars = 16;
    for (qsizetype i = minClauseChars - 1; i + 1 < text.size(); ++i) {
        if (isClauseMark(text[i]) && text[i + 1].isSpace())
            return std::pair{i + 1, i + 2};
    }

    constexpr int wordsForEarlyPiece = 10;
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
    for (const QString &piece : std::as_const(raw)) {
        const QString speakable = cleaned(piece);
        if (speakable.size() >= 2)
            result.pieces.append(speakable);
    }
    return result;
}

} // namespace kelvo
