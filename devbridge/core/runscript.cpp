/*
 * Builds the steps of a scripted run and turns reply text into timed deltas. The factory functions
 * fill only the fields their kind of step uses and leave the rest at their defaults. A plain reply
 * goes through spoken(), which has tokenize() cut the text and makes one delta with its own pause
 * from each token. Nothing here waits or sends; delays are only recorded.
 */
#include "runscript.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Longer words arrive in pieces, as a tokenizer would cut them.
constexpr qsizetype longWord = 9;
constexpr qsizetype pieceLength = 5;

// 30 to 60 tokens a second.
int tokenPauseMs()
{
    // The upper bound is exclusive, so pauses run from 17 ms (about 59 tokens a second) to 33 ms
    // (about 30).
    return QRandomGenerator::global()->bounded(17, 34);
}

} // namespace

RunStep RunStep::delta(const QString &text, int delayMs)
{
    RunStep step;
    step.kind = Kind::Delta;
    step.text = text;
    step.delayMs = delayMs;
    return step;
}

RunStep RunStep::event(const QJsonObject &event, int delayMs)
{
    RunStep step;
    step.kind = Kind::Event;
    step.payload = event;
    step.delayMs = delayMs;
    return step;
}

RunStep RunStep::tool(const QString &tool, bool started, int delayMs)
{
    return event({{u"event"_s, started ? u"tool.started"_s : u"tool.completed"_s}, {u"tool"_s, tool}},
                 delayMs);
}

RunStep RunStep::approval(const QJsonObject &request, int delayMs)
{
    RunStep step = event(request, delayMs);
    step.kind = Kind::Approval;
    return step;
}

RunStep RunStep::complete(int delayMs)
{
    RunStep step;
    step.kind = Kind::Complete;
    step.delayMs = delayMs;
    return step;
}

RunStep RunStep::fail(const QString &error, int delayMs)
{
    RunStep step;
    step.kind = Kind::Fail;
    step.text = error;
    step.delayMs = delayMs;
    return step;
}

RunStep RunStep::bytes(const QByteArray &bytes, int delayMs)
{
    RunStep step;
    step.kind = Kind::Bytes;
    step.raw = bytes;
    step.delayMs = delayMs;
    return step;
}

RunStep RunStep::drop()
{
    RunStep step;
    step.kind = Kind::Drop;
    return step;
}

QStringList tokenize(const QString &text)
{
    QStringList tokens;
    qsizetype i = 0;
    // White space before the first word travels with it.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // Stays at 0 even after leading blanks, which puts them into the first token; the length of a
    // word is measured from wordStart and ignores them.
    qsizetype tokenStart = 0;
    while (i < text.size()) {
        const qsizetype wordStart = i;
        while (i < text.size() && !text.at(i).isSpace())
            ++i;
        const qsizetype wordEnd = i;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        // Pieces of a long word, never splitting a surrogate pair.
        qsizetype pieceStart = tokenStart;
        if (wordEnd - wordStart >= longWord) {
            qsizetype cut = wordStart + pieceLength;
            // A cut needs more than two characters after it, so no tiny tail appears:
            // "understanding" gives "under", "stand", "ing", while a word of 12 gives pieces of 5
            // and 7.
            while (wordEnd - cut > 2) {
                if (text.at(cut).isLowSurrogate())
                    ++cut;
                tokens.append(text.mid(pieceStart, cut - pieceStart));
                pieceStart = cut;
                cut += pieceLength;
            }
        }
        tokens.append(text.mid(pieceStart, i - pieceStart));
        tokenStart = i;
    }
    if (tokens.isEmpty() && !text.isEmpty())
        tokens.append(text); // nothing but white space
    return tokens;
}

QList<RunStep> spoken(const QString &text, int firstDelayMs)
{
    QList<RunStep> steps;
    const QStringList tokens = tokenize(text);
    // Empty text yields no tokens and therefore no steps, so firstDelayMs is not spent either.
    for (const QString &token : tokens)
        steps.append(RunStep::delta(token, steps.isEmpty() ? firstDelayMs : tokenPauseMs()));
    return steps;
}

} // namespace devbridge
