/*
 * Prepares the text that goes into a step and reads back what comes out. fillTemplate puts
 * variables into a template, extractPlan turns an orchestrator reply into a plan, and
 * extractFinalDeliverable cuts the finished text out of a review. A reply that cannot be read is
 * not an error here: extractPlan answers with a plan made from the brief and reports it through
 * its flag.
 */
#include "missiontext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kelvo {

namespace {

const QString defaultDeliverable = QStringLiteral("markdown document");
const QString defaultReviewerTask = QStringLiteral("Check that the deliverable meets the brief completely.");
constexpr qsizetype fallbackTitleLength = 50;

/// A plan member counts only as a text with something other than white space in it.
std::optional<QString> member(const QJsonObject &object, const char *name)
{
    // A missing name, a number or a JSON null fails the string test below, so each counts as
    // absent, just like a blank text.
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

MissionPlan fallbackPlan(const QString &brief)
{
    // The researcher and strategist stay unset, which leaves the brief itself as the builder's
    // task.
    MissionPlan plan;
    plan.title = leftCharacters(brief, fallbackTitleLength);
    plan.deliverable = defaultDeliverable;
    plan.builder = brief;
    plan.reviewer = defaultReviewerTask;
    return plan;
}

std::optional<QJsonObject> outermostObject(const QString &reply)
{
    const qsizetype first = reply.indexOf(u'{');
    const qsizetype last = reply.lastIndexOf(u'}');
    // Also covers a missing closing brace, where last is -1, and a closing brace that stands
    // before the first opening one.
    if (first < 0 || last <= first)
        return std::nullopt;
    QJsonParseError error;
    // The + 1 keeps the closing brace: braces at 6 and 20 give 15 characters. Two separate objects
    // in one reply are taken as one span, which fails to parse.
    const QJsonDocument document = QJsonDocument::fromJson(reply.mid(first, last - first + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QString fillTemplate(const QString &text, const TemplateVariables &variables)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([A-Za-z0-9_][A-Za-z0-9_-]*)\\}\\}"));
    QString filled;
    filled.reserve(text.size());
    qsizetype copied = 0;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // For "Hi {{name}}!" the match runs from 3 to 11: "Hi " is copied, the value follows, and
        // copying goes on from 11 with "!".
        filled += QStringView(text).mid(copied, match.capturedStart() - copied);
        filled += variables.value(match.captured(1));
        copied = match.capturedEnd();
    }
    filled += QStringView(text).mid(copied);
    return filled;
}

PlanReading extractPlan(const QString &reply, const QString &brief)
{
    const std::optional<QJsonObject> object = outermostObject(reply);
    const std::optional<QString> builder = object ? member(*object, "builder") : std::nullopt;
    if (!builder)
        return {fallbackPlan(brief), false};

    MissionPlan plan;
    plan.title = member(*object, "title").value_or(leftCharacters(brief, fallbackTitleLength));
    plan.summary = member(*object, "summary").value_or(QString());
    plan.deliverable = member(*object, "deliverable").value_or(defaultDeliverable);
    // These two get no default, so an absent task stays distinguishable from a given one.
    plan.researcher = member(*object, "researcher");
    plan.strategist = member(*object, "strategist");
    plan.builder = *builder;
    plan.reviewer = member(*object, "reviewer").value_or(defaultReviewerTask);
    return {plan, true};
}

QString extractFinalDeliverable(const QString &review)
{
    // "## Final deliverable" alone on its line, any letter case; "###" does not count.
    static const QRegularExpression heading(QStringLiteral("^##[ \\t]*final deliverable[ \\t\\r]*$"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(review);
    if (!match.hasMatch())
        return review;
    // The match ends before its line break, so the search finds the end of the heading's own line.
    // A heading on the last line has no break after it and yields an empty text, not the whole
    // review.
    const qsizetype lineEnd = review.indexOf(u'\n', match.capturedEnd());
    return lineEnd < 0 ? QString() : review.mid(lineEnd + 1).trimmed();
}

} // namespace kelvo
