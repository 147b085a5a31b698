#include "conversationrules.h"

#include <QRegularExpression>

#include <array>
#include <optional>

namespace kelvo {

namespace {

/// True when text begins with word (ignoring case) and the word ends there: at the end of
/// the text or before a character that is not an ASCII letter, digit or underscore.
bool beginsWithWord(const QString &text, QStringView word)
{
    if (!text.startsWith(word, Qt::CaseInsensitive))
        return false;
    if (text.size() == word.size())
        return true;
    const QChar next = text[word.size()];
    const bool asciiWordChar = next.unicode() < 128 && (next.isLetterOrNumber() || next == u'_');
    return !asciiWordChar;
}

bool beginsWithAnyOf(const QString &text, const auto &words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView w) { return beginsWithWord(text, w); });
}

} // namespace

std::optional<QString> approvalAnswer(const QString &text)
{
    static constexpr std::array<QStringView, 11> yesWords{
        u"yes", u"ja", u"ok", u"okay", u"oké", u"approve", u"approved", u"akkoord", u"go ahead", u"sure", u"allow"};
    static constexpr std::array<QStringView, 9> noWords{
        u"no", u"nee", u"don't", u"deny", u"refuse", u"weiger", u"stop", u"cancel", u"annuleer"};
    if (beginsWithAnyOf(text, yesWords))
        return QStringLiteral("once");
    if (beginsWithAnyOf(text, noWords))
        return QStringLiteral("deny");
    return std::nullopt;
}

QString failureText(const Failure &failure)
{
    const QString &message = failure.message;
    if (message.contains(QLatin1String("429")))
        return QStringLiteral("Rate limit reached on the AI account — try again in a minute.");
    const bool noConnection = failure.transport
        || message.contains(QLatin1String("Failed to fetch"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("NetworkError"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("ECONN"), Qt::CaseInsensitive);
    if (noConnection)
        return QStringLiteral("No connection to the Core — check that it is running (Settings → Account).");
    if (message.contains(QLatin1String("401")) || message.contains(QLatin1String("403")))
        return QStringLiteral("The Core rejected the API key — check it in Settings → Account.");
    return message;
}

QStringList specialistsForTool(const QString &tool)
{
    static const QRegularExpression business(QStringLiteral("^(plumora_kpis|business_sql|business_db_schema)$"));
    static const QRegularExpression communication(QStringLiteral("^(gmail_|calendar_|drive_|google_accounts)"));
    static const QRegularExpression delegation(QStringLiteral("delegate|subagent"));
    static const QRegularExpression briefing(QStringLiteral("text_to_speech|cronjob"));
    if (business.match(tool).hasMatch())
        return {QStringLiteral("financien"), QStringLiteral("ops-plumora")};
    if (communication.match(tool).hasMatch())
        return {QStringLiteral("communicatie")};
    if (delegation.match(tool).hasMatch())
        return {QStringLiteral("chief-of-staff")};
    if (briefing.match(tool).hasMatch())
        return {QStringLiteral("ochtendbriefing")};
    return {};
}

QString subtitleFor(const QString &replyPreview)
{
    // Sentences are parted by the blanks after a sentence mark; the subtitle is the last two
    // joined by one space, cut to its last characters. Found from the end, so that it costs
    // the same for a long reply as for a short one.
    constexpr qsizetype maxChars = 170;
    const QString &text = replyPreview;
    const auto isSentenceMark = [](QChar c) { return c == u'.' || c == u'!' || c == u'?'; };

    struct Gap {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    // The last gap before `end`, unless `enough` characters of the sentence before `end`
    // come first: then the sentence is known to be cut anyway.
    const auto gapBefore = [&](qsizetype end, qsizetype enough) -> std::optional<Gap> {
        qsizetype j = end;
        while (j > 0 && end - j < enough) {
            if (!text.at(j - 1).isSpace()) {
                --j;
                continue;
            }
            qsizetype runStart = j - 1;
            while (runStart > 0 && text.at(runStart - 1).isSpace())
                --runStart;
            if (runStart > 0 && isSentenceMark(text.at(runStart - 1)))
                return Gap{runStart, j};
            j = runStart;
        }
        return std::nullopt;
    };

    const auto last = gapBefore(text.size(), maxChars);
    if (!last)
        return text.size() > maxChars ? text.right(maxChars) : text;
    const QString lastSentence = text.sliced(last->end);
    const qsizetype room = maxChars - 1 - lastSentence.size(); // for the one before, after the space
    const auto before = gapBefore(last->start, room);
    const qsizetype from = before ? before->end : std::max<qsizetype>(0, last->start - room);
    return text.sliced(from, last->start - from) + u' ' + lastSentence;
}

} // namespace kelvo
