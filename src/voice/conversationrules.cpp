#include "conversationrules.h"

#include <QRegularExpression>

#include <array>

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
    static const QRegularExpression sentenceGap(QStringLiteral("(?<=[.!?])\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList sentences = replyPreview.split(sentenceGap);
    const QString lastTwo = sentences.mid(std::max<qsizetype>(0, sentences.size() - 2)).join(u' ');
    constexpr qsizetype maxChars = 170;
    return lastTwo.size() > maxChars ? lastTwo.right(maxChars) : lastTwo;
}

} // namespace kelvo
